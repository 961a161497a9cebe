// SPDX-License-Identifier: GPL-2.0-or-later
// The picture as a person sees it in a browser window with its bars and on a
// phone (Debian's chromium, headless, driven by playwright-core): crisp on
// "Pixel-exact" at every usual device pixel ratio, as large as the room on
// "Fit", the mouse on the pixel it points at, the choice kept; served by
// tools/serve.py, compressed, as ./web.sh serves it.
import { before, after } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { web, startServer, launchBrowser } from './server.mjs';
import { W, H, canvas, changed, settled, sleep, screenshotPixels, wrongPixels } from './canvas.mjs';


let browser, server, base, scratch;

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'tumblox-layout-'));
  ({ server, base } = await startServer());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  rmSync(scratch, { recursive: true, force: true });
});

const phone = { hasTouch: true, isMobile: true };

// A fresh browser profile with the picture choice already made, and the page started.
async function openPage(options, choice) {
  const context = await browser.newContext(options);
  if (choice) await context.addInitScript(c => localStorage.setItem('tumblox picture', c), choice);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(base);
  await page.waitForFunction(() => document.getElementById('loading').hidden &&
                                   document.querySelectorAll('#file-list a').length > 0);
  return { context, page, errors };
}

// The picture's place and size in device pixels (the canvas may reach a
// few device pixels beyond it, black), and whether the canvas holds one
// pixel for each device pixel it covers.
async function pictureBox(page, dpr) {
  const b = await page.evaluate(() => {
    const s = document.getElementById('screen');
    return { ...s.getBoundingClientRect().toJSON(), pixels: [s.width, s.height], size: Module.pictureSize() };
  });
  const device = v => Math.round(v * dpr);
  return { x: device(b.x), y: device(b.y), w: b.size[0], h: b.size[1], css: b,
           oneToOne: b.pixels[0] === b.width * dpr && b.pixels[1] === b.height * dpr &&
                     b.pixels[0] - b.size[0] < 64 && b.pixels[1] - b.size[1] < 64 };
}

// On a scaled picture: device pixels at the middle of a picture pixel whose
// neighbours all have its colour (the smoothing reaches no further) that do
// not show that colour.
function wrongMiddles(shot, picture, box) {
  const sx = box.w / W, sy = box.h / H;
  const at = (x, y) => (y * W + x) * 3;
  let wrong = 0;
  for (let y = 1; y < H - 1; ++y)
    for (let x = 1; x < W - 1; ++x) {
      const p = at(x, y);
      let plain = true;
      for (let dy = -1; dy <= 1 && plain; ++dy)
        for (let dx = -1; dx <= 1 && plain; ++dx)
          plain = picture.compare(picture, at(x + dx, y + dy), at(x + dx, y + dy) + 3, p, p + 3) === 0;
      if (!plain) continue;
      const s = ((box.y + Math.floor((y + 0.5) * sy)) * shot.width + box.x + Math.floor((x + 0.5) * sx)) * 3;
      wrong += shot.rgb.compare(picture, p, p + 3, s, s + 3) !== 0;
    }
  return wrong;
}

// The picture pixel Module.host.toScreen gives for device pixel d across and
// e down, pointed at its top left corner and its middle.
async function pointedAt(page, box, dpr, points) {
  return page.evaluate(({ box, dpr, points }) => points.map(([d, e]) => [0, 0.5].map(f => {
    const v = Module.host.toScreen((box.x + d + f) / dpr, (box.y + e + f) / dpr);
    return [v >> 16, v & 0xffff];
  })), { box, dpr, points });
}

// Browser windows and phones with their bars: CSS viewports of no whole
// screen, at the ratio the screen's scaling or the browser's zoom gives, and
// the whole number of device pixels per picture pixel that fits.
for (const c of [
  { dpr: 1, width: 1920, height: 950, n: 1 },
  { dpr: 1.25, width: 1536, height: 760, n: 1 },
  { dpr: 1.5, width: 1280, height: 633, n: 1 },
  { dpr: 1.75, width: 1097, height: 543, n: 1 },
  { dpr: 2, width: 1440, height: 789, n: 3 },
  { dpr: 2.75, width: 393, height: 770, n: 1, ...phone },
  { dpr: 3, width: 390, height: 753, n: 1, ...phone },
  { dpr: 3.5, width: 412, height: 780, n: 2, ...phone },
  { dpr: 3, width: 1280, height: 601, n: 3 },
]) {
  test(`Pixel-exact at ${c.dpr} in ${c.width} x ${c.height}: every picture pixel ${c.n} by ${c.n} device pixels`, async () => {
    const { dpr, n, width, height, ...rest } = c;
    const { context, page, errors } = await openPage(
      { viewport: { width, height }, deviceScaleFactor: dpr, ...rest }, 'pixel-exact');
    const picture = await settled(page);
    const shot = screenshotPixels(await page.screenshot({ scale: 'device' }), scratch);
    assert.equal(changed(picture, await canvas(page)), 0, 'the picture held still for the screenshot');
    const box = await pictureBox(page, dpr);
    assert.deepEqual([box.w, box.h], [W * n, H * n]);
    assert.ok(box.oneToOne, 'the canvas holds one pixel per device pixel');
    assert.equal(wrongPixels(shot, picture, box.x, box.y, n), 0);
    const points = [[0, 0], [n - 1, n - 1], [320 * n - 1, 240 * n - 1], [320 * n, 240 * n], [W * n - 1, H * n - 1]];
    assert.deepEqual(await pointedAt(page, box, dpr, points),
                     points.map(([d, e]) => [[Math.floor(d / n), Math.floor(e / n)], [Math.floor(d / n), Math.floor(e / n)]]),
                     'the mouse points at the picture pixel under it');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

// On "Fit" (the first choice): the picture fills the room it has, the
// phone's width upright, beside the touch buttons sideways, the window's
// height at every zoom (the CSS viewport shrinks as the zoom grows).
for (const c of [
  { name: 'a phone upright', dpr: 3, width: 390, height: 844, ...phone, wide: 1 },
  { name: 'a phone sideways', dpr: 3, width: 844, height: 390, ...phone, high: 1 },
  { name: 'a 1920 x 950 window at 100 %', dpr: 1, width: 1920, height: 950, high: 0.9 },
  { name: 'a 1920 x 950 window at 125 %', dpr: 1.25, width: 1536, height: 760, high: 0.9 },
  { name: 'a 1920 x 950 window at 150 %', dpr: 1.5, width: 1280, height: 633, high: 0.9 },
  { name: 'a tablet upright', dpr: 2, width: 820, height: 1180, ...phone, wide: 0.9 },
]) {
  test(`Fit on ${c.name} (${c.width} x ${c.height} at ${c.dpr}): the picture fills the room, scaled sharp`, async () => {
    const { name, dpr, width, height, wide, high, ...rest } = c;
    const { context, page, errors } = await openPage({ viewport: { width, height }, deviceScaleFactor: dpr, ...rest });
    const box = await pictureBox(page, dpr);
    const room = { w: Math.floor(width * dpr), h: Math.floor(height * dpr) };
    if (wide) assert.ok(box.w >= wide * room.w, `${box.w} of the ${room.w} device pixels across`);
    if (high) assert.ok(box.h >= high * room.h, `${box.h} of the ${room.h} device pixels down`);
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.w <= room.w && box.y + box.h <= room.h, 'on the screen');
    assert.ok(Math.abs(box.w * H - box.h * W) <= W, 'the picture\'s shape kept, within a device pixel');
    assert.ok(box.oneToOne, 'the canvas holds one pixel per device pixel');
    const panel = await page.locator('#files').boundingBox();
    const right = (box.x + box.w) / dpr, bottom = (box.y + box.h) / dpr;
    assert.ok(panel.x >= right - 0.5 || panel.y >= bottom - 0.5, 'the file panel beside or below');
    if (rest.hasTouch) {
      const pad = await page.locator('#pad').boundingBox();
      if (width < height) assert.ok(pad.y >= bottom - 0.5 && pad.y + pad.height <= height + 0.5, 'the buttons below');
      else assert.ok(pad.x >= right - 0.5 && pad.x + pad.width <= width + 0.5, 'the buttons beside');
    }
    // Played a little, so that the picture changed part by part.
    await page.keyboard.press('Space');
    for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowDown', 'F1']) { await page.keyboard.press(key); await sleep(150); }
    const picture = await settled(page);
    const shot = screenshotPixels(await page.screenshot({ scale: 'device' }), scratch);
    assert.equal(changed(picture, await canvas(page)), 0, 'the picture held still for the screenshot');
    assert.equal(wrongMiddles(shot, picture, box), 0, 'each picture pixel shows its colour');
    const ends = await pointedAt(page, box, dpr, [[0, 0], [box.w - 1, box.h - 1]]);
    assert.deepEqual(ends, [[[0, 0], [0, 0]], [[W - 1, H - 1], [W - 1, H - 1]]], 'the mouse reaches both corners');
    if (name === 'a phone upright') await page.screenshot({ path: '/tmp/h34a-phone.png' });
    if (name === 'a 1920 x 950 window at 100 %') await page.screenshot({ path: '/tmp/h34a-1920.png' });
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('the picture choice is kept across a reload, and a click switches it at once', async () => {
  const { context, page, errors } = await openPage({ viewport: { width: 1920, height: 950 } });
  const height = async () => (await pictureBox(page, 1)).h;
  assert.ok(await page.isChecked('#fit'));
  assert.ok(await height() >= 0.9 * 950);
  await page.check('#pixel-exact');
  assert.equal(await height(), H, 'one device pixel per picture pixel is all that fits whole');
  await page.reload();
  await page.waitForFunction(() => document.getElementById('loading').hidden);
  assert.ok(await page.isChecked('#pixel-exact'), 'Pixel-exact after the reload');
  assert.equal(await height(), H);
  await page.check('#fit');
  assert.ok(await height() >= 0.9 * 950);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the page\'s controls are large enough to tap, and nothing moves once shown', async () => {
  const { context, page, errors } = await openPage({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, ...phone });
  await page.evaluate(() => {
    window.shifts = 0;
    new PerformanceObserver(list => { for (const e of list.getEntries()) window.shifts += e.value; })
      .observe({ type: 'layout-shift', buffered: true });
  });
  await page.evaluate(() => document.getElementById('files').open = true);
  await sleep(300);
  const small = await page.evaluate(() => Array.from(
    document.querySelectorAll('#files a, #files summary, #files button:not([hidden]), #files label, #pad button'),
    e => [e.id || e.textContent.trim(), e.getBoundingClientRect()]).filter(([, r]) => r.width < 24 || r.height < 24)
    .map(([name]) => name));
  assert.deepEqual(small, [], 'every control 24 x 24 CSS pixels or more');
  assert.ok(await page.evaluate(() => window.shifts) < 0.01, 'the layout shifted by less than 0.01');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the server sends the gzip copies with their type to a browser that takes gzip', async () => {
  for (const [file, type] of [['tumblox.wasm', 'application/wasm'], ['tumblox.js', 'text/javascript'], ['', 'text/html']]) {
    const packed = await fetch(base + file, { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(packed.headers.get('content-encoding'), 'gzip', file);
    assert.match(packed.headers.get('content-type'), new RegExp('^' + type), file);
    const body = Buffer.from(await packed.arrayBuffer());  // fetch unpacks it
    const plain = await fetch(base + file, { headers: { 'Accept-Encoding': 'identity' } });
    assert.equal(plain.headers.get('content-encoding'), null, file);
    assert.ok(body.equals(Buffer.from(await plain.arrayBuffer())), `${file} unpacks to the file itself`);
  }
});
