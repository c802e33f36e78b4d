// surfkit serve's page in headless chromium, driven with puppeteer-core:
//   node serve_test.mjs SURFKIT SCENE
// The picture must change under a drag and equal what `surfkit render --view`
// draws of the view the page reports (the saved PDF too); requests without the token are refused;
// 50 requests at once are all answered and the server lives on; SIGTERM ends it
// with status 0 and no file left behind. Exit status 77 (skipped) when chromium
// or the node_modules (npm ci in this folder) are missing.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const skipped = 77;
const here = dirname(fileURLToPath(import.meta.url));
const [surfkit, scene] = process.argv.slice(2).map((p) => resolve(p));
const chromium = process.env.SURFKIT_CHROMIUM || "/usr/bin/chromium";

if (!existsSync(chromium)) {
  console.log(`skipped: no ${chromium}`);
  process.exit(skipped);
}
let puppeteer;
try {
  puppeteer = createRequire(join(here, "package.json"))("puppeteer-core");
} catch {
  console.log(`skipped: no puppeteer-core (run npm ci in ${here})`);
  process.exit(skipped);
}

const work = mkdtempSync(join(tmpdir(), "surfkit-browser-"));
const serveDir = join(work, "serve"), serveTmp = join(work, "tmp"), profile = join(work, "profile");
for (const d of [serveDir, serveTmp]) spawnSync("mkdir", ["-p", d]);

function fail(message) {
  throw new Error(message);
}

// The server, its temporary files pointed at a folder of their own.
function startServer() {
  const child = spawn(surfkit, ["serve", scene], {
    cwd: serveDir,
    env: { ...process.env, TMPDIR: serveTmp },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise((done) => {
    child.on("exit", (code, signal) => done({ code, signal }));
    child.on("error", (error) => done({ code: error.message, signal: null }));
  });
  const url = new Promise((done, refuse) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) done(out.slice(0, out.indexOf("\n")));
    });
    exited.then(({ code }) => refuse(new Error(`surfkit serve ended before printing its address (status ${code})`)));
    setTimeout(() => refuse(new Error("surfkit serve printed no address in 10 s")), 10000).unref();
  });
  return { child, exited, url };
}

const server = startServer();
let browser;
try {
  const url = await server.url;
  if (!/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/.test(url)) fail(`unexpected address '${url}'`);
  const base = url.slice(0, url.indexOf("?")), token = url.slice(url.indexOf("token=") + 6);

  // Refused: no token, a wrong one, the right one beside a wrong one, and one from another
  // server's; the page and its requests alike.
  const other = (c) => (c === "0" ? "1" : "0");  // a digit that is not c: the token made wrong
  for (const path of ["", "?token=", `?token=${token.replace(/.$/, other)}`,
                      `?token=${token}&token=${other(token[0])}${token.slice(1)}`, `info?token=${token.toUpperCase()}`, "frame?w=64&h=64",
                      "save.png?w=64&h=64", "page.js"]) {
    const response = await fetch(base + path);
    if (response.status !== 403) fail(`${path || "/"}: status ${response.status}, not 403`);
  }

  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // chromium's sandbox cannot run as root
  browser = await puppeteer.launch({ executablePath: chromium, args, headless: true, defaultViewport: null });
  const page = await browser.newPage();
  await page.setViewport({ width: 480, height: 360, deviceScaleFactor: 1 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(`${m.text()} ${m.location().url || ""}`));
  const loaded = await page.goto(url);
  if (loaded.status() !== 200 || !loaded.headers()["content-type"].startsWith("text/html"))
    fail(`the page: status ${loaded.status()} ${loaded.headers()["content-type"]}`);

  const settle = async () => {
    try {
      await page.waitForFunction(() => window.surfkitPage && window.surfkitPage.settled(), { timeout: 20000 });
    } catch (error) {
      fail(`the page did not settle: ${error.message}; it says '${await page.$eval("#status", (e) => e.textContent)}'`);
    }
  };
  // The picture shown: its bytes (as the server sent them) and the view it is of.
  const shown = () => page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(document.getElementById("picture").src)).arrayBuffer());
    let text = "";
    for (const b of bytes) text += String.fromCharCode(b);
    return { png: btoa(text), view: window.surfkitPage.shown().query };
  });
  await settle();
  const before = await shown();

  const box = await (await page.$("#view")).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 60, y - 20, { steps: 6 });
  await page.mouse.up();
  await settle();
  const after = await shown();
  if (!/dir=/.test(after.view)) fail(`the drag did not turn the view: ${after.view}`);
  if (after.png === before.png) fail("the picture did not change under the drag");

  // The view file of the shown view, drawn again by the command.
  const viewFile = await (await fetch(`${base}save.toml?token=${token}&${after.view}`)).text();
  writeFileSync(join(work, "view.toml"), viewFile);
  const size = /w=(\d+)&h=(\d+)/.exec(after.view);
  const render = spawnSync(surfkit, ["render", scene, "--view", join(work, "view.toml"), "--size", `${size[1]}x${size[2]}`,
                                     "-o", join(work, "again.png")],
                           { cwd: work, encoding: "utf8" });
  if (render.status !== 0) fail(`surfkit render --view: status ${render.status}: ${render.stderr}`);
  if (!readFileSync(join(work, "again.png")).equals(Buffer.from(after.png, "base64")))
    fail("the picture shown differs from surfkit render --view of the view the page reports");

  // The PDF button's file of the same view, and the command's.
  const pdf = Buffer.from(await (await fetch(`${base}save.pdf?token=${token}&${after.view}`)).arrayBuffer());
  const again = spawnSync(surfkit, ["render", scene, "--view", join(work, "view.toml"), "--size", `${size[1]}x${size[2]}`,
                                    "-o", join(work, "again.pdf")], { cwd: work, encoding: "utf8" });
  if (again.status !== 0) fail(`surfkit render --view -o again.pdf: status ${again.status}: ${again.stderr}`);
  if (!readFileSync(join(work, "again.pdf")).equals(pdf)) fail("the saved PDF differs from surfkit render --view's");

  // Home brings the scene's own picture back.
  await page.keyboard.press("Home");
  await settle();
  if ((await shown()).png !== before.png) fail("Home did not restore the scene's own picture");
  if (errors.length) fail(`the page reported: ${errors.join("; ")}`);

  // 50 requests at once, each a different view: every one answered in full.
  const answers = await Promise.all(Array.from({ length: 50 }, async (_, i) => {
    const response = await fetch(`${base}frame?token=${token}&w=64&h=48&dir=${Math.cos(i)},${Math.sin(i)},0.5`);
    const body = Buffer.from(await response.arrayBuffer());
    return response.status === 200 && body.subarray(1, 4).toString() === "PNG";
  }));
  const lost = answers.filter((good) => !good).length;
  if (lost) fail(`${lost} of 50 requests at once not answered with a picture`);
  if ((await fetch(`${base}info?token=${token}`)).status !== 200) fail("the server did not answer after the 50");

  await browser.close();
  browser = undefined;
  server.child.kill("SIGTERM");
  const { code, signal } = await server.exited;
  if (code !== 0) fail(`after SIGTERM: status ${code} signal ${signal}, not 0`);
  const left = [...readdirSync(serveDir), ...readdirSync(serveTmp)];
  if (left.length) fail(`the server left files behind: ${left.join(", ")}`);
  console.log("ok");
} catch (error) {
  console.error(`FAILED: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close().catch(() => {});
  server.child.kill("SIGKILL");
  rmSync(work, { recursive: true, force: true });
}
