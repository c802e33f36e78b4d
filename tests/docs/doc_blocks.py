#!/usr/bin/env python3
"""Every scene in the documentation is true: each ```toml block of the given
Markdown files is a whole scene that `surfkit render` draws; a block fenced
```toml error is a scene that fails, and the ```text block right after it holds
the message, which `surfkit check` must print (each of its lines, exactly, as
lines of standard error). ```toml fragment blocks are parts of a scene and are
not run. A block is run as scene.toml in a fresh directory of its own.

    doc_blocks.py SURFKIT RUN_DIR FILE.md...
"""
import os
import re
import shutil
import subprocess
import sys

FENCE = re.compile(r"^```(\S*)(?:\s+(\S+))?\s*$")


def blocks(path):
    """(line, language, mark, text) of each fenced block of a Markdown file."""
    found = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m and m.group(1):
            start = i
            body = []
            i += 1
            while i < len(lines) and lines[i].rstrip() != "```":
                body.append(lines[i])
                i += 1
            found.append((start + 1, m.group(1), m.group(2) or "", "\n".join(body) + "\n"))
        i += 1
    return found


def run(surfkit, where, args):
    return subprocess.run([surfkit] + args, cwd=where, capture_output=True, text=True, timeout=120)


def main():
    surfkit, run_dir, docs = sys.argv[1], sys.argv[2], sys.argv[3:]
    shutil.rmtree(run_dir, ignore_errors=True)
    faults = []
    count = 0
    for doc in docs:
        found = blocks(doc)
        for n, (line, language, mark, text) in enumerate(found):
            if language != "toml" or mark == "fragment":
                continue
            count += 1
            where = os.path.join(run_dir, f"{os.path.basename(doc)}-{line}")
            os.makedirs(where)
            with open(os.path.join(where, "scene.toml"), "w", encoding="utf-8") as f:
                f.write(text)
            name = f"{os.path.basename(doc)}:{line}"
            if mark == "error":
                expected = found[n + 1] if n + 1 < len(found) else None
                if not expected or expected[1] != "text":
                    faults.append(f"{name}: an error example needs a ```text block with its message after it")
                    continue
                result = run(surfkit, where, ["check", "scene.toml"])
                said = result.stderr.splitlines()
                if result.returncode == 0:
                    faults.append(f"{name}: the error example is accepted")
                for want in expected[3].strip("\n").splitlines():
                    if want not in said:
                        faults.append(f"{name}: missing the message {want!r}; said: {said}")
            elif mark == "":
                result = run(surfkit, where, ["render", "scene.toml", "-o", "out.png"])
                if result.returncode != 0 or not os.path.exists(os.path.join(where, "out.png")):
                    faults.append(f"{name}: does not render: {result.stderr.strip()}")
            else:
                faults.append(f"{name}: unknown mark '{mark}' (none, error or fragment)")
    shutil.rmtree(run_dir, ignore_errors=True)
    for fault in faults:
        print(fault)
    print(f"{count} scene blocks, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
