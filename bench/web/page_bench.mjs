// The page in headless Chromium (software rendering): pointer release to the solid on
// screen for a 64-point outline drawn with the browser's input (the page's own
// measurement: from its pointerup handler to the drawn frame with the new mesh, and
// where that time went), and the time of one frame (render and a pixel read back) of a
// 20-stroke scene.
//   node bench/web/page_bench.mjs      (after bash scripts/web.sh --build)
// ORVENNA_WEB_DIR: another site folder (an earlier build of the page, to compare).
import { circlePixels, drawOutline, idle, launchBrowser, openPage, serveSite }
  from "../../web/tests/page/browser.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const site = await serveSite();
const chromium = await launchBrowser();
try {
  const page = await openPage(chromium.browser, site.url);
  // Until the frame is drawn (a pixel read back), unless ORVENNA_BENCH_SUBMIT=1: until
  // the frame's drawing calls are made.
  const raster = process.env.ORVENNA_BENCH_SUBMIT !== "1";
  await page.evaluate((wait) => { orvennaPage.waitForRaster = wait; }, raster);
  // A frame of the empty view (the background alone): what a frame costs at least.
  const empty = await page.evaluate(() => Array.from({ length: 40 }, () => orvennaPage.renderFrame()));
  const release = [];
  const phases = [];
  for (let i = 0; i < 8; ++i) {
    await drawOutline(page, circlePixels(480, 420, 150, 64));
    await idle(page);
    release.push(await page.evaluate(() => orvennaPage.lastSolidMs));
    phases.push(await page.evaluate(() => orvennaPage.lastSolidPhases));
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    await page.keyboard.up("Control");
    await idle(page);
  }
  for (let i = 0; i < 20; ++i) {
    const a = (2 * Math.PI * i) / 20;
    await drawOutline(page, circlePixels(480 + 230 * Math.cos(a), 420 + 230 * Math.sin(a), 70, 48));
  }
  await idle(page);
  const strokes = await page.evaluate(() => orvennaPage.document().groups[0].strokes.length);
  const frames = await page.evaluate(() => Array.from({ length: 40 }, () => orvennaPage.renderFrame()));
  const vertices = await page.evaluate(() => orvennaPage.meshVertices);
  console.log(`pointer release to solid on screen${raster ? " (frame drawn)" : " (drawing calls made)"}, ` +
    `64-point outline: median ${median(release).toFixed(0)} ms (runs: ${release.map((t) => t.toFixed(0)).join(", ")})`);
  if (phases.every(Boolean)) {
    const flat = phases.map((p) => ({ ...p, stroke: p.worker.stroke, mesh: p.worker.mesh }));
    const names = ["resample", "queue", "stroke", "mesh", "messages", "reply", "geometry", "draw", "raster"];
    console.log("  where it went, medians (ms): " +
      names.map((n) => `${n} ${median(flat.map((p) => p[n])).toFixed(1)}`).join(", "));
  }
  console.log(`frame of the empty view: median ${median(empty.slice(5)).toFixed(1)} ms, ` +
    `fastest ${Math.min(...empty.slice(5)).toFixed(1)} ms`);
  console.log(`frame of a ${strokes}-stroke scene (${vertices} vertices): median ${median(frames.slice(5)).toFixed(1)} ms, ` +
    `fastest ${Math.min(...frames.slice(5)).toFixed(1)} ms`);
} finally {
  await chromium.close();
  site.close();
}
