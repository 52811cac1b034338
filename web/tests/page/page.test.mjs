// The page in headless Chromium, used as a person uses it: outlines drawn with the
// browser's own pointer input (press, many moves, release), the keys, the buttons,
// files dropped; screenshots kept in the test output folder (and looked at).
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";

import { changedPixels, circlePixels, drawOutline, idle, launchBrowser, openPage, outputDir, pixelAt, pixelsOf, serveSite,
  sourceDir } from "./browser.mjs";

const nativeBuild = process.env.ORVENNA_NATIVE_BUILD || path.join(sourceDir, "build/default");
const nativeCli = path.join(nativeBuild, "orvenna");
const run = promisify(execFile);
const BACKGROUND = [0xe8, 0xec, 0xf0];
const DRAWING = { x: 100, y: 80, width: 760, height: 640 }; // above the message box

let site, chromium;
before(async () => {
  rmSync(outputDir, { recursive: true, force: true });
  mkdirSync(outputDir, { recursive: true });
  site = await serveSite();
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  site?.close();
});

async function shot(page, name) {
  const png = await page.screenshot({ path: path.join(outputDir, `${name}.png`) });
  return pixelsOf(page, png);
}

function near(colour, expected, tolerance = 12) {
  return colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

async function key(page, combination) {
  const keys = combination.split("+");
  for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
  await page.keyboard.press(keys.at(-1));
  for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
}

// Drops a file on the page as the browser hands a dropped file over (a DataTransfer
// holding a File, on a drop event).
async function dropFile(page, name, bytes, type) {
  await page.evaluate(async (fileName, b64, mime) => {
    const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], fileName, { type: mime }));
    window.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, Buffer.from(bytes).toString("base64"), type);
  await new Promise((r) => setTimeout(r, 300));
  await idle(page);
}

async function downloadsTo(page, folder) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const session = await page.target().createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
}

async function waitForFile(file) {
  for (let i = 0; i < 200 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  await new Promise((r) => setTimeout(r, 200));
  assert.ok(existsSync(file), `${file} was not downloaded`);
  return readFileSync(file);
}

describe("the page", () => {
  test("a drawn outline becomes a solid where it was drawn; undo and redo take it away and back", async () => {
    const page = await openPage(chromium.browser, site.url);
    const empty = await shot(page, "01-empty");
    await drawOutline(page, circlePixels(480, 420, 150));
    await idle(page);
    const solid = await shot(page, "02-drawn-circle");
    assert.equal(await page.evaluate(() => orvennaPage.document().groups[0].strokes.length), 1);
    assert.ok(!near(pixelAt(solid, 480, 420), BACKGROUND), "the middle of the outline is not background");
    assert.ok(near(pixelAt(solid, 480, 640), BACKGROUND), "outside the outline stays background");
    assert.ok(changedPixels(empty, solid, DRAWING) > 5000);

    await key(page, "Control+z");
    await idle(page);
    const undone = await shot(page, "03-undone");
    assert.ok(near(pixelAt(undone, 480, 420), BACKGROUND));
    assert.equal(await page.evaluate(() => orvennaPage.document().groups[0].strokes.length), 0);
    await key(page, "Control+Shift+z");
    await idle(page);
    const redone = await shot(page, "04-redone");
    assert.equal(changedPixels(solid, redone, DRAWING), 0);
    // Everything the page asked for came from the site itself (the worker fetches the
    // module by a relative URL).
    const foreign = page.requestedUrls.filter((u) => !u.startsWith(site.url) && !/^(data|blob):/.test(u));
    assert.deepEqual(foreign, []);
    assert.ok(page.requestedUrls.some((u) => u.endsWith("/app.js")));
    await page.close();
  });

  test("the history selects, deletes and inserts strokes; groups keep their own", async () => {
    const page = await openPage(chromium.browser, site.url);
    await drawOutline(page, circlePixels(400, 420, 120));
    await drawOutline(page, circlePixels(600, 420, 80));
    await idle(page);
    const points = () => page.evaluate(() => orvennaPage.document().groups.map((g) => g.strokes.map((s) => s.points.length)));
    const two = await points();
    assert.equal(two[0].length, 2);
    await page.click("#history li[data-index='1']");
    await page.keyboard.press("Delete");
    await idle(page);
    assert.deepEqual(await points(), [[two[0][1]]]);
    await page.click("#history li[data-index='0']");
    await drawOutline(page, circlePixels(420, 300, 60));
    await idle(page);
    const inserted = await points();
    assert.equal(inserted[0].length, 2);
    assert.equal(inserted[0][1], two[0][1], "the new stroke went in before the one left");
    await page.click("#addGroup");
    await idle(page);
    await drawOutline(page, circlePixels(300, 600, 70));
    await idle(page);
    const grouped = await points();
    assert.deepEqual(grouped.map((g) => g.length), [2, 1]);
    await shot(page, "16-history-and-groups");
    await page.close();
  });

  test("a finger draws an outline and two fingers pinch to zoom", async () => {
    const page = await openPage(chromium.browser, site.url);
    const session = await page.target().createCDPSession();
    await session.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    const touch = (type, points) => session.send("Input.dispatchTouchEvent", {
      type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });
    const outline = circlePixels(480, 420, 140, 48);
    await touch("touchStart", [outline[0]]);
    for (const p of outline.slice(1)) await touch("touchMove", [p]);
    await touch("touchMove", [outline[0]]);
    await touch("touchEnd", []);
    await idle(page);
    assert.equal(await page.evaluate(() => orvennaPage.document().groups[0].strokes.length), 1);
    const drawn = await shot(page, "17-finger-drawn");
    assert.ok(!near(pixelAt(drawn, 480, 420), BACKGROUND));
    await touch("touchStart", [[430, 420], [530, 420]]);
    for (let i = 1; i <= 10; ++i) await touch("touchMove", [[430 - 12 * i, 420], [530 + 12 * i, 420]]);
    await touch("touchEnd", []);
    await idle(page);
    const pinched = await shot(page, "18-pinched");
    assert.equal(await page.evaluate(() => orvennaPage.document().groups[0].strokes.length), 1, "a pinch draws nothing");
    assert.ok(!near(pixelAt(pinched, 480, 250), BACKGROUND), "zoomed in: the solid reaches farther out");
    assert.ok(near(pixelAt(drawn, 480, 250), BACKGROUND));
    await page.close();
  });

  test("an outline too short is refused with a message and nothing added", async () => {
    const page = await openPage(chromium.browser, site.url);
    await drawOutline(page, circlePixels(300, 300, 12, 16));
    await idle(page);
    const messages = await page.evaluate(() => orvennaPage.messages);
    assert.ok(messages.some((m) => /too short/.test(m)), messages.join(" | "));
    assert.equal(await page.evaluate(() => orvennaPage.document().groups[0].strokes.length), 0);
    await page.close();
  });

  test("orbiting (right button drag) and zooming (wheel) change the picture", async () => {
    const page = await openPage(chromium.browser, site.url);
    await drawOutline(page, circlePixels(480, 420, 120));
    await drawOutline(page, circlePixels(480, 300, 60));
    await idle(page);
    const front = await shot(page, "05-front");
    await page.mouse.move(300, 400);
    await page.mouse.down({ button: "right" });
    for (let i = 1; i <= 20; ++i) await page.mouse.move(300 + i * 12, 400 + i * 3);
    await page.mouse.up({ button: "right" });
    await idle(page);
    const turned = await shot(page, "06-orbited");
    assert.ok(changedPixels(front, turned, DRAWING) > 2000);
    await page.mouse.move(480, 420);
    await page.mouse.wheel({ deltaY: -300 });
    await idle(page);
    const zoomed = await shot(page, "07-zoomed");
    assert.ok(changedPixels(turned, zoomed, DRAWING) > 2000);
    await page.close();
  });

  test("a subtract stroke carves through after the final build, and timers keep firing during it", async () => {
    const page = await openPage(chromium.browser, site.url);
    await drawOutline(page, circlePixels(480, 420, 180));
    await idle(page);
    await page.select("#mode", "subtract");
    await page.$eval("#depthScale", (e) => { e.value = "4"; });
    // After drawing, the panel sets up the next stroke (the first one keeps its mode).
    await drawOutline(page, circlePixels(480, 420, 60));
    await idle(page);
    assert.deepEqual(await page.evaluate(() => orvennaPage.document().groups[0].strokes.map((s) => s.mode)),
      ["union", "subtract"]);
    const preview = await shot(page, "08-subtract-preview");
    assert.ok(!near(pixelAt(preview, 480, 420), BACKGROUND), "before the build the middle is covered");
    await page.evaluate(() => {
      window.ticks = 0;
      window.tickTimer = setInterval(() => { window.ticks++; }, 10);
    });
    const started = Date.now();
    await page.click("#build");
    await idle(page);
    const buildMs = Date.now() - started;
    const ticks = await page.evaluate(() => { clearInterval(window.tickTimer); return window.ticks; });
    const carved = await shot(page, "09-subtract-final");
    assert.ok(near(pixelAt(carved, 480, 420), BACKGROUND), "after the build the background shows through the hole");
    assert.ok(!near(pixelAt(carved, 480, 290), BACKGROUND), "the ring around it stays");
    assert.ok(ticks >= buildMs / 10 / 4, `${ticks} timer ticks in a build of ${buildMs} ms`);
    await page.close();
  });

  test("a final build can be cancelled: the previews come back and the page keeps working", async () => {
    const page = await openPage(chromium.browser, site.url);
    // Two groups at resolution 80: a final build of some seconds.
    await dropFile(page, "res80.json", readFileSync(path.join(sourceDir, "tests/data/golden/res80.json")), "application/json");
    const count = () => page.evaluate(() => orvennaPage.document().groups.reduce((n, g) => n + g.strokes.length, 0));
    const strokes = await count();
    assert.ok(strokes >= 2);
    await page.click("#build");
    await page.waitForSelector("#progress:not([hidden])");
    // The worker's progress reaches the page while the build runs; Cancel is pressed
    // as soon as it shows (in the page, so that the build cannot end in between).
    const shown = await (await page.waitForFunction(() => {
      if (!(document.getElementById("progressBar").value > 0)) return false;
      const text = document.getElementById("progressText").textContent;
      document.getElementById("cancel").click();
      return text;
    }, { timeout: 30000, polling: "raf" })).jsonValue();
    assert.match(shown, /^\d+ %$/);
    await idle(page);
    const messages = await page.evaluate(() => orvennaPage.messages);
    assert.ok(messages.some((m) => /cancelled/.test(m)), messages.join(" | "));
    await shot(page, "10-cancelled");
    assert.ok(await page.evaluate(() => orvennaPage.meshVertices) > 0);
    assert.equal(await count(), strokes);
    await page.close();
  });

  test("the saved sketch exported by native orvenna gives the bytes of the page's own export download",
    { skip: !existsSync(nativeCli) && "no native build" }, async () => {
      const page = await openPage(chromium.browser, site.url);
      const folder = path.join(outputDir, "downloads");
      await downloadsTo(page, folder);
      await drawOutline(page, circlePixels(450, 420, 160));
      await page.select("#mode", "subtract");
      await drawOutline(page, circlePixels(520, 380, 70));
      await page.select("#mode", "union");
      await page.evaluate(() => { document.getElementById("orbitTool").checked = false; });
      await page.mouse.move(300, 400);
      await page.mouse.down({ button: "right" });
      for (let i = 1; i <= 10; ++i) await page.mouse.move(300 + i * 10, 400 - i * 4);
      await page.mouse.up({ button: "right" });
      await drawOutline(page, circlePixels(380, 500, 80));
      await idle(page);
      await page.click("#save");
      const sketch = path.join(folder, "sketch.json");
      await waitForFile(sketch);
      for (const [format, args] of [["glb", []], ["obj", ["--normals", "--colours"]], ["stl", ["--binary"]],
        ["ply", ["--binary", "--normals"]]]) {
        for (const final of [false, true]) {
          await page.select("#format", format);
          await page.evaluate((f) => { document.getElementById("exportFinal").checked = f; }, final);
          const file = path.join(folder, `sketch.${format}`);
          rmSync(file, { force: true });
          await page.click("#export");
          const mine = await waitForFile(file);
          const out = path.join(folder, `native-${final}.${format}`);
          await run(nativeCli, ["export", sketch, "-o", out, ...args, ...(final ? ["--final"] : [])],
            { env: { ...process.env, ORVENNA_LIBRARY: path.join(nativeBuild, "libOrvennaDesigner.so") } });
          assert.ok(mine.equals(readFileSync(out)), `${format} ${final ? "final" : "preview"}: ${mine.length} bytes, native ${readFileSync(out).length}`);
        }
      }
      await page.close();
    });

  test("a dropped fish picture is traced into strokes, and a reload restores the sketch", async () => {
    const page = await openPage(chromium.browser, site.url);
    const empty = await shot(page, "11-before-drop");
    await dropFile(page, "fish-drawing.jpg", readFileSync(path.join(sourceDir, "examples/fish-drawing.jpg")), "image/jpeg");
    const strokes = await page.evaluate(() => orvennaPage.document().groups[0].strokes.map((s) => s.mode));
    assert.deepEqual(strokes, ["union", "subtract", "subtract"]);
    const fish = await shot(page, "12-fish-traced");
    assert.ok(changedPixels(empty, fish, DRAWING) > 5000);
    const before = await page.evaluate(() => ({ doc: JSON.stringify(orvennaPage.document()), vertices: orvennaPage.meshVertices }));
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.orvennaPage && window.orvennaPage.ready, { timeout: 60000 });
    await idle(page);
    const after = await page.evaluate(() => ({ doc: JSON.stringify(orvennaPage.document()), vertices: orvennaPage.meshVertices }));
    assert.deepEqual(after, before);
    const restored = await shot(page, "13-restored");
    assert.ok(changedPixels(fish, restored, DRAWING) < 50);
    await page.close();
  });

  test("a corrupt sketch or picture dropped shows a message and changes nothing", async () => {
    const page = await openPage(chromium.browser, site.url);
    await drawOutline(page, circlePixels(480, 420, 120));
    await idle(page);
    const doc = await page.evaluate(() => JSON.stringify(orvennaPage.document()));
    const picture = await shot(page, "14-before-corrupt");
    const rows = [
      ["broken.json", "{ \"groups\": [ {", "application/json", /broken\.json/],
      ["unknown.json", '{"strokes": [{"circle": {"centre": [0, 0], "radius": 0.5}, "mode": "unoin"}]}', "application/json", /unoin/],
      ["broken.png", "\x89PNG not really", "image/png", /broken\.png/],
    ];
    for (const [name, content, type, message] of rows) {
      await dropFile(page, name, Buffer.from(content, "latin1"), type);
      const messages = await page.evaluate(() => orvennaPage.messages);
      assert.ok(message.test(messages.at(-1) || ""), `${name}: ${messages.at(-1)}`);
      assert.equal(await page.evaluate(() => JSON.stringify(orvennaPage.document())), doc, name);
    }
    const after = await shot(page, "15-after-corrupt");
    assert.ok(changedPixels(picture, after, DRAWING) < 50);
    await page.close();
  });
});
