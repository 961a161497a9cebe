// The web page in a real browser (Debian's chromium, headless, driven by
// playwright-core): the program runs from build-web/, served on 127.0.0.1,
// keys and clicks in, the canvas and the folder's files out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, copyFileSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const web = path.join(root, 'build-web');
// The local time the page and the test machine both start at: one clock,
// one seed, the same pieces.
const clock = '2026-03-05T10:00:14.644';
const W = 640, H = 480;

let server, browser, context, page, base, scratch;

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', web, '0'],
                   { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('error', reject);
    server.stdout.on('data', chunk => {
      const m = /port (\d+)/.exec(String(chunk));
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
  });
}

// A PPM picture (P6, 8-bit) as its RGB bytes.
function ppmPixels(bytes) {
  let fields = 0, at = 0;
  while (fields < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) ++at;
    if (bytes[at] === 0x23) { while (bytes[at] !== 0x0a) ++at; continue; }
    while (!/\s/.test(String.fromCharCode(bytes[at]))) ++at;
    ++fields;
  }
  return Buffer.from(bytes.subarray(at + 1, at + 1 + W * H * 3));
}

// The canvas as RGB bytes.
async function canvas() {
  const rgba = Buffer.from(await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  }), 'base64');
  const rgb = Buffer.alloc(W * H * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4) {
    rgb[o++] = rgba[i]; rgb[o++] = rgba[i + 1]; rgb[o++] = rgba[i + 2];
  }
  return rgb;
}

// Pixels of the screen rectangle that differ between two pictures.
function changed(a, b, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
  let n = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x) {
      const i = (y * W + x) * 3;
      n += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2];
    }
  return n;
}

function countColour(pic, rgb, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
  let n = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x) {
      const i = (y * W + x) * 3;
      n += pic[i] === rgb[0] && pic[i + 1] === rgb[1] && pic[i + 2] === rgb[2];
    }
  return n;
}

const sleep = ms => new Promise(r => setTimeout(r, ms));

// Waits until the canvas stays the same for a moment and answers it.
async function settled(quiet = 400, limit = 15000) {
  let last = await canvas();
  for (const end = Date.now() + limit; Date.now() < end;) {
    await sleep(quiet);
    const now = await canvas();
    if (changed(now, last) === 0) return now;
    last = now;
  }
  assert.fail('the canvas kept changing');
}

// A click at screen pixel (x, y), held as long as a person holds it.
async function click(x, y, button = 'left') {
  await pointerTo(x, y);
  await page.mouse.down({ button });
  await sleep(100);
  await page.mouse.up({ button });
}

// A touchpad's tap: press and release in one go, with no time between.
async function tap(x, y) {
  await pointerTo(x, y);
  await page.mouse.down();
  await page.mouse.up();
}

async function pointerTo(x, y) {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H);
}

async function files() {
  return page.evaluate(() => Array.from(document.querySelectorAll('#file-list a'), a => a.dataset.name));
}

async function open() {
  await page.goto(`${base}index.html?clock=${clock}`);
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
}

const grey = [0xaa, 0xaa, 0xaa], black = [0, 0, 0], cyan = [0, 0xaa, 0xaa], white = [0xff, 0xff, 0xff];

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'tumblox-web-'));
  base = await startServer();
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, acceptDownloads: true });
  page = await context.newPage();
  page.on('pageerror', e => console.error('page error:', e.message));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  rmSync(scratch, { recursive: true, force: true });
});

test('the first screen equals the test machine\'s, pixel for pixel', async () => {
  const desktop = path.join(scratch, 'desktop');
  execFileSync('mkdir', ['-p', desktop]);
  for (const f of readdirSync(path.join(root, 'data'))) copyFileSync(path.join(root, 'data', f), path.join(desktop, f));
  execFileSync(path.join(root, 'build/tests/web/web_first_screen'), ['first.ppm', clock], { cwd: desktop });
  const reference = ppmPixels(readFileSync(path.join(desktop, 'first.ppm')));
  await open();
  const first = await settled();
  assert.equal(changed(first, reference), 0);
  const scale = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 640);
  assert.equal(scale, 2, 'the largest whole factor that fits the page');
});

test('Space, Left, Up and Down play', async () => {
  const paused = await canvas();
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  await sleep(300);
  const moved = await canvas();
  assert.ok(changed(paused, moved, 180, 50, 380, 150) > 0, 'the piece moved and turned');
  await page.keyboard.press('ArrowDown');
  await sleep(500);
  const dropped = await canvas();
  assert.ok(changed(paused, dropped, 180, 400, 380, 450) > 100, 'the piece lies at the bottom of the well');
});

test('Esc, Return opens the File menu; clicks are answered', async () => {
  await page.keyboard.press('Space');  // paused again
  const game = await settled();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  const menu = await settled();
  assert.ok(changed(game, menu, 0, 15, 200, 150) > 1000, 'the File menu opened');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  const back = await settled();
  assert.equal(changed(game, back, 0, 15, 200, 150), 0, 'Esc closed it again');
  await click(320, 300, 'right');
  const bar = await settled();
  assert.ok(changed(back, bar, 0, 0, 639, 14) > 0, 'the right button went to the menu bar');
  await tap(85, 7);
  const help = await settled();
  assert.ok(changed(bar, help, 0, 0, 639, 14) > 0, 'a tap picked Help');
  await page.keyboard.press('Escape');
  assert.equal(changed(game, await settled()), 0, 'Esc went back to the game');
});

test('Alt+C with O writes a photo, listed and equal to the canvas', async () => {
  await pointerTo(639, 479);
  const shown = await settled();
  await page.keyboard.press('Alt+c');
  await settled();
  await page.keyboard.press('o');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'noname.pcx'));
  const after = await settled();
  const downloading = page.waitForEvent('download');
  await page.click('#file-list a[data-name="noname.pcx"]');
  const pcx = path.join(scratch, 'noname.pcx');
  await (await downloading).saveAs(pcx);
  const photo = ppmPixels(execFileSync('pcxtoppm', [pcx], { stdio: ['ignore', 'pipe', 'ignore'] }));
  // The photo keeps the DAC's 6-bit levels (times 4), the canvas widens them to 8 bits.
  const levels = pic => pic.map(v => v >> 2);
  assert.equal(changed(levels(photo), levels(shown), 0, 0, 628, 463), 0, 'the photo is the screen, but the pointer');
  assert.equal(changed(after, shown), 0, 'the box is gone again');
});

test('a game played to its end keeps its Experts entry across a reload', async () => {
  const before = await canvas();
  assert.equal(countColour(before, grey, 420, 50, 610, 440), 191 * 391, 'no Experts yet');
  await page.keyboard.press('Space');
  // Dropped one after another, the pieces soon reach the top.
  let dialog = false;
  for (let i = 0; i < 60 && !dialog; ++i) {
    await page.keyboard.press('ArrowDown');
    await sleep(450);
    const now = await canvas();
    dialog = countColour(now, cyan, 166, 181, 174, 184) === 36;  // its title bar, left of the well
  }
  assert.ok(dialog, 'the Game Over dialog opened');
  // Its quote field shows once the game-over sound has played.
  for (let i = 0; i < 50 && countColour(await canvas(), white, 300, 220, 310, 222) !== 33; ++i) await sleep(100);
  await click(200, 224);
  await page.keyboard.type('Hello');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'tumblox.hi1'));
  const listed = await settled();
  assert.ok(countColour(listed, grey, 420, 50, 610, 440) < 191 * 391, 'the entry shows in the Experts panel');
  await sleep(500);  // the folder is saved to IndexedDB
  await open();
  const reloaded = await settled();
  assert.equal(changed(listed, reloaded, 410, 45, 620, 450), 0, 'the entry is still there');
  await page.screenshot({ path: path.join(web, 'screenshot.png') });
});

test('Ctrl+S blanks the screen and a key brings it back', async () => {
  const shown = await canvas();
  await page.keyboard.press('Control+s');
  await sleep(500);
  const blank = await canvas();
  assert.ok(countColour(blank, black) > W * H * 0.95, 'the screen went dark');
  await page.keyboard.press('x');
  await sleep(500);
  assert.equal(changed(await settled(), shown), 0, 'the picture is back as it was');
});

test('F5 shows the closing page', async () => {
  await page.keyboard.press('F5');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 20000 });
  assert.match(await page.textContent('#closing-text'), /Have a nice day !/);
  assert.ok(await page.isVisible('#restart'));
  await page.click('#restart');
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  assert.ok((await files()).includes('tumblox.hi1'), 'a new run with the same folder');
});
