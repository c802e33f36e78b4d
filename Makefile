# The everyday commands; each configures and builds what it needs first.
.PHONY: build run test clean

build:
	cmake --preset default
	cmake --build --preset default

# Builds twosurf alone and draws the scene (2SUP1.DAT and 2SUP1.IMG land in the
# current directory), then waits for a key.
run:
	cmake --preset default
	cmake --build --preset default --target twosurf
	./build/twosurf

# The browser tests' puppeteer-core, from its lock file, once (skipped without npm).
test: build
	@if [ ! -d tests/browser/node_modules ] && command -v npm >/dev/null; then \
	  (cd tests/browser && npm ci --no-audit --no-fund) || echo "npm ci failed: the browser tests will be skipped"; \
	fi
	ctest --preset default

clean:
	rm -rf build
