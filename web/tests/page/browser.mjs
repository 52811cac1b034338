// Headless Chromium (Debian's) driven by puppeteer-core, and the site served from
// build/web on a free port of 127.0.0.1, for the page's tests and benchmarks.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.ORVENNA_SOURCE_DIR || path.resolve(here, "../../..");
export const webDir = process.env.ORVENNA_WEB_DIR || path.join(sourceDir, "build/web");
export const chromiumPath = process.env.ORVENNA_CHROMIUM || "/usr/bin/chromium";
export const outputDir = process.env.ORVENNA_TEST_OUTPUT_DIR || path.join(sourceDir, "build/wasm/test-output/page");

export async function serveSite() {
  const server = spawn(process.execPath, [path.join(sourceDir, "web/serve.mjs"), webDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.on("data", (chunk) => {
      const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(chunk));
      if (found) resolve(found[0]);
    });
    server.on("exit", (code) => reject(new Error(`the server stopped (${code})`)));
  });
  return { url, close: () => server.kill() };
}

export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), "orvenna-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--window-size=1200,800",
    "--enable-unsafe-swiftshader"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args, defaultViewport: { width: 1200, height: 800 } });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until the library has loaded (and the document with it).
export async function openPage(browser, url, { fresh = true } = {}) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  page.requestedUrls = [];
  page.on("request", (request) => page.requestedUrls.push(request.url()));
  await page.goto(url, { waitUntil: "load" });
  if (fresh) {
    await page.evaluate(() => localStorage.clear());
    await page.reload({ waitUntil: "load" });
  }
  await page.waitForFunction(() => window.orvennaPage && window.orvennaPage.ready, { timeout: 60000 });
  return page;
}

export async function idle(page) {
  await page.waitForFunction(() => window.orvennaPage.busy === 0, { timeout: 120000 });
  await page.evaluate(() => window.orvennaPage.idle());
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Draws a closed outline through the browser's input: press, many moves, release.
export async function drawOutline(page, points, { steps = 1 } = {}) {
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.down();
  for (const [x, y] of points.slice(1)) await page.mouse.move(x, y, { steps });
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.up();
}

export function circlePixels(cx, cy, r, n = 64) {
  return Array.from({ length: n }, (_, i) => [cx + r * Math.cos((2 * Math.PI * i) / n), cy + r * Math.sin((2 * Math.PI * i) / n)]);
}

// The screenshot's pixels (RGBA) from a PNG, decoded in the browser itself.
export async function pixelsOf(page, png) {
  return page.evaluate(async (b64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${b64}`;
    await image.decode();
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(g.getImageData(0, 0, image.width, image.height).data) };
  }, Buffer.from(png).toString("base64"));
}

export function pixelAt(image, x, y) {
  const i = 4 * (Math.round(y) * image.width + Math.round(x));
  return image.data.slice(i, i + 3);
}

// How many pixels of the region differ by more than tolerance between two images.
export function changedPixels(a, b, region, tolerance = 24) {
  let changed = 0;
  for (let y = region.y; y < region.y + region.height; y += 2) {
    for (let x = region.x; x < region.x + region.width; x += 2) {
      const p = pixelAt(a, x, y), q = pixelAt(b, x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > tolerance) changed++;
    }
  }
  return changed;
}
