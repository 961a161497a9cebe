// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program, as people meet it (Debian's chromium, headless,
// driven by playwright-core): the picture crisp at the usual screen
// scalings, a phone played with the touch buttons, offline play, the file
// panel, and the messages before the start.
import { before, after } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { web, startServer, stopServer, launchBrowser } from './server.mjs';
import { W, H, canvas, changed, settled, sleep, screenshotPixels, wrongPixels } from './canvas.mjs';


let browser, scratch;
const servers = new Set();

// Each test's servers, ended after the tests if a test did not end them.
async function serve() {
  const served = await startServer();
  servers.add(served.server);
  return served;
}

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'tumblox-shell-'));
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  for (const server of servers) server.kill();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh browser profile (no folder, no service worker yet) with one page.
async function newPage(options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  page.on('pageerror', e => console.error('page error:', e.message));
  return { context, page };
}

async function started(page) {
  await page.waitForFunction(() => document.getElementById('loading').hidden &&
                                   document.querySelectorAll('#file-list a').length > 0);
}

// Laptop, desktop and phone screens at their usual scalings: the CSS
// viewport a screen of so many device pixels gives, and the scale that fits it.
for (const c of [
  { dpr: 1, width: 1366, height: 768, n: 1 },
  { dpr: 1.25, width: 1536, height: 864, n: 2 },
  { dpr: 1.5, width: 1280, height: 720, n: 2 },
  { dpr: 2, width: 1440, height: 900, n: 3 },
  { dpr: 2.625, width: 412, height: 915, n: 1 },
]) {
  test(`the picture is crisp at a device pixel ratio of ${c.dpr} on Pixel-exact`, async () => {
    const { base } = await serve();
    const { context, page } = await newPage({ viewport: { width: c.width, height: c.height }, deviceScaleFactor: c.dpr });
    await context.addInitScript(() => localStorage.setItem('tumblox picture', 'pixel-exact'));
    await page.goto(base);
    await started(page);
    const picture = await settled(page);
    const shot = screenshotPixels(await page.screenshot({ scale: 'device' }), scratch);
    assert.equal(changed(picture, await canvas(page)), 0, 'the picture held still for the screenshot');
    const box = await page.locator('#screen').boundingBox();
    // The box in device pixels, within the browser's layout unit (1/64 CSS pixel).
    const device = v => {
      assert.ok(Math.abs(v * c.dpr - Math.round(v * c.dpr)) <= c.dpr / 64, `${v} CSS pixels are whole device pixels`);
      return Math.round(v * c.dpr);
    };
    const n = (await page.evaluate(() => Module.pictureSize()[0])) / W;
    assert.equal(n, c.n, 'the largest whole number of device pixels per picture pixel');
    assert.ok(device(box.width) >= W * n && device(box.height) >= H * n, 'the canvas holds the whole picture');
    const x0 = device(box.x), y0 = device(box.y);
    assert.equal(wrongPixels(shot, picture, x0, y0, n), 0, 'every picture pixel is n by n device pixels of its colour');
    const panel = await page.locator('#files').boundingBox();
    assert.ok(panel.x >= box.x + box.width || panel.y >= box.y + box.height, 'the file panel beside or below');
    if (c.dpr === 1.5) await page.screenshot({ path: path.join(web, 'screenshot-150.png') });
    await context.close();
  });
}

test('a window too small for the panel folds it below the picture; a larger one opens it beside', async () => {
  const { base } = await serve();
  const { context, page } = await newPage({ viewport: { width: 700, height: 520 } });
  await page.goto(base);
  await started(page);
  const layout = () => page.evaluate(() => {
    const files = document.getElementById('files');
    return { picture: document.getElementById('screen').getBoundingClientRect().toJSON(),
             panel: files.getBoundingClientRect().toJSON(), open: files.open };
  });
  let now = await layout();
  assert.equal(now.picture.width, W, 'never below one device pixel per picture pixel');
  assert.ok(now.panel.y >= now.picture.bottom && !now.open, 'folded below the picture');
  await page.setViewportSize({ width: 1500, height: 1000 });
  await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1280);
  now = await layout();
  assert.ok(now.panel.x >= now.picture.right && now.open, 'open beside the picture');
  await page.setViewportSize({ width: 600, height: 400 });
  await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 640);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth > innerWidth), 'the page scrolls instead');
  await context.close();
});

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

test('on a 390 x 844 touch screen the buttons play a piece', async () => {
  const { base } = await serve();
  const { context, page } = await newPage(phone);
  await page.goto(base);
  await started(page);
  const box = await page.locator('#screen').boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 390, 'the picture fits the width');
  assert.equal(Math.round(box.width * 3), 390 * 3, 'Fit: the picture takes the whole width');
  const controls = ['Menu', 'Pause', 'Turn', 'Left', 'Drop', 'Right'];
  for (const name of controls) {
    const b = await page.getByRole('button', { name: new RegExp(name) }).boundingBox();
    assert.ok(b.y >= box.y + box.height && b.y + b.height <= 844, `${name} below the picture, on the screen`);
    assert.ok(b.width >= 44 && b.height >= 44, `${name} is big enough for a finger`);
  }
  const paused = await settled(page);
  await page.getByRole('button', { name: /Pause/ }).tap();
  await page.getByRole('button', { name: /Left/ }).tap();
  await page.getByRole('button', { name: /Turn/ }).tap();
  await sleep(300);
  const moved = await canvas(page);
  assert.ok(changed(paused, moved, 180, 50, 380, 150) > 0, 'the piece moved and turned');
  await page.getByRole('button', { name: /Drop/ }).tap();
  await sleep(500);
  assert.ok(changed(paused, await canvas(page), 180, 400, 380, 450) > 100, 'the piece lies at the bottom of the well');
  await page.getByRole('button', { name: /Pause/ }).tap();
  const game = await settled(page);
  await page.getByRole('button', { name: /Menu/ }).tap();
  const bar = await settled(page);
  assert.ok(changed(game, bar, 0, 0, 639, 14) > 0, 'Menu went to the menu bar');
  await page.screenshot({ path: path.join(web, 'screenshot-phone.png') });
  await context.close();
});

// A finger's tap reaches the page as a press and a release at the same
// moment, as a touchpad's does.
test('a tap on the picture is a click', async () => {
  const { base } = await serve();
  const { context, page } = await newPage(phone);
  await page.goto(base);
  await started(page);
  const box = await page.locator('#screen').boundingBox();
  const at = (x, y) => page.touchscreen.tap(box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H);
  // The bar keeps its current entry between visits: the taps pick Help and
  // File in turn, and each moves the highlight onto or off File.
  for (let i = 0; i < 10; ++i) {
    await page.getByRole('button', { name: /Menu/ }).tap();
    const bar = await settled(page);
    const [name, x] = i % 2 === 0 ? ['Help', 85] : ['File', 20];
    await at(x, 7);
    const picked = await settled(page);
    assert.ok(changed(bar, picked, 0, 0, 60, 14) > 0, `tap ${i + 1} picked ${name}: the highlight moved on File`);
    await page.getByRole('button', { name: /Menu/ }).tap();  // back to the game
    await settled(page);
  }
  await context.close();
});

test('a page once loaded plays again offline', async () => {
  const { server, base } = await serve();
  const { context, page } = await newPage({ viewport: { width: 1500, height: 1000 } });
  await page.goto(base);
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  servers.delete(server);
  await stopServer(server);
  await page.reload();
  await started(page);
  const paused = await settled(page);
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowLeft');
  await sleep(300);
  assert.ok(changed(paused, await canvas(page), 180, 50, 380, 150) > 0, 'the game plays');
  await context.close();
});

async function upload(page, name, text) {
  await page.setInputFiles('#upload', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('upload-note').textContent !== '');
  const note = await page.textContent('#upload-note');
  await page.evaluate(() => { document.getElementById('upload-note').textContent = ''; });
  return note;
}

async function folderText(page, name) {
  return page.evaluate(n => new TextDecoder().decode(Module.host.readFile(n)), name);
}

test('an upload takes a renamed download under its own name and asks before replacing', async () => {
  const { base } = await serve();
  const { context, page } = await newPage({ viewport: { width: 1500, height: 1000 } });
  await page.goto(base);
  await started(page);
  const questions = [];
  let answer = false;
  page.on('dialog', d => { questions.push(d.message()); answer ? d.accept() : d.dismiss(); });

  assert.match(await upload(page, 'notes (1).txt', 'first'), /Added notes \(1\)\.txt as notes\.txt/);
  assert.equal(questions.length, 0, 'a new name is not asked about');
  assert.equal(await folderText(page, 'notes.txt'), 'first');
  assert.match(await upload(page, 'notes(2).txt', 'second'), /not added/);
  assert.match(questions[0], /notes\.txt/, 'the same name is asked about');
  assert.equal(await folderText(page, 'notes.txt'), 'first', 'declined: the file is kept');
  answer = true;
  assert.match(await upload(page, 'notes.txt', 'third'), /Added notes\.txt/);
  assert.equal(questions.length, 2);
  assert.equal(await folderText(page, 'notes.txt'), 'third', 'accepted: the file is replaced');
  assert.match(await upload(page, 'bad name!.txt', 'x'), /not added/);
  await context.close();
});

test('after the end the file panel still downloads the files', async () => {
  const { base } = await serve();
  const { context, page } = await newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(base);
  await started(page);
  await settled(page);
  await page.keyboard.press('Alt+c');
  await settled(page);
  await page.keyboard.press('o');
  // Listed in the panel, folded below a picture that takes the whole window.
  await page.waitForSelector('#file-list a[data-name="noname.pcx"]', { state: 'attached' });
  await page.keyboard.press('F5');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 20000 });
  assert.match(await page.textContent('#closing-text'), /Have a nice day !/);
  assert.ok(await page.isVisible('#file-list a[data-name="noname.pcx"]'), 'the photo is listed');
  const downloading = page.waitForEvent('download');
  await page.click('#file-list a[data-name="noname.pcx"]');
  const pcx = path.join(scratch, 'noname.pcx');
  await (await downloading).saveAs(pcx);
  execFileSync('pcxtoppm', [pcx], { stdio: ['ignore', 'ignore', 'ignore'] });  // a picture
  await page.keyboard.press('Tab');
  assert.ok(await page.evaluate(() => document.activeElement.closest('#files, #closing') !== null),
            'the keyboard reaches the page\'s own controls');
  await page.screenshot({ path: path.join(web, 'screenshot-closing.png') });
  await context.close();
});

test('"Loading…" until the first picture; the page is named, with an icon and a manifest', async () => {
  const { base } = await serve();
  const { context, page } = await newPage({ viewport: { width: 1500, height: 1000 } });
  let release;
  const held = new Promise(r => { release = r; });
  await page.route('**/tumblox.wasm', async route => { await held; await route.continue(); });
  await page.goto(base);
  await page.waitForTimeout(300);
  assert.ok(await page.isVisible('text=Loading…'), 'it says it loads');
  assert.ok(await page.isDisabled('#upload'), 'no file is taken before the folder is open');
  release();
  await started(page);
  assert.ok(!(await page.isVisible('#loading')));
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.title(), 'Tumblox');
  assert.match(await page.getAttribute('#screen', 'aria-label'), /Tumblox/);
  const icon = await page.evaluate(async () => {
    const r = await fetch(document.querySelector('link[rel=icon]').href);
    return { type: r.headers.get('content-type'), text: await r.text() };
  });
  assert.match(icon.type, /image\/svg\+xml/);
  assert.match(icon.text, /<svg[^>]*viewBox="0 0 80 80"/, 'the game\'s icon, four cells of 20 pixels');
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.equal(manifest.name, 'Tumblox');
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.icons.some(i => i.src === 'tumblox.svg'));
  await context.close();
});

test('opened from the disk or without WebAssembly, the page says why it cannot start', async () => {
  const { context, page } = await newPage();
  await page.goto('file://' + path.join(web, 'index.html'));
  await page.waitForSelector('#problem:not([hidden])');
  assert.match(await page.textContent('#problem'), /web server/);
  assert.ok(!(await page.isVisible('#loading')));
  await context.close();

  const { base } = await serve();
  const bare = await newPage();
  await bare.page.addInitScript(() => { delete globalThis.WebAssembly; });
  await bare.page.goto(base);
  await bare.page.waitForSelector('#problem:not([hidden])');
  assert.match(await bare.page.textContent('#problem'), /WebAssembly/);
  await bare.context.close();
});

// Starts that fail before the first picture: the network fails for the
// program, or the page's own Module (an init script hooks it as page.js
// makes it) is broken at one step of the start.
for (const c of [
  { what: 'tumblox.wasm is not found', wasm: route => route.fulfill({ status: 404, body: 'not here' }),
    says: /loading the program \(tumblox\.wasm\) failed/ },
  { what: 'the network fails for tumblox.wasm', wasm: route => route.abort('internetdisconnected'),
    says: /loading the program \(tumblox\.wasm\) failed/ },
  { what: 'a preRun throws', breaks: 'preRun', says: /failed \(Error: broken preRun\)/ },
  { what: 'the folder\'s database will not open', breaks: 'folder',
    says: /opening the game's folder in this browser's storage failed \(it could not be opened: Error: broken folder\)/ },
  { what: 'main never runs', breaks: 'main', says: /starting the program failed \(the program stopped before its first picture\)/ },
]) {
  test(`the page says why it did not start when ${c.what}`, async () => {
    const { base } = await serve();
    const { context, page } = await newPage();
    if (c.wasm) await page.route('**/tumblox.wasm', c.wasm);
    if (c.breaks) {
      await page.addInitScript(breaks => {
        const broken = {
          preRun: m => { m.preRun = [() => { throw new Error('broken preRun'); }]; },
          folder: () => { IDBFactory.prototype.open = () => { throw new Error('broken folder'); }; },
          main: m => { m.noInitialRun = true; },
        };
        let module;
        Object.defineProperty(window, 'Module', {
          configurable: true,
          get: () => module,
          set: m => { module = m; broken[breaks](m); },
        });
      }, c.breaks);
    }
    await page.goto(base);
    await page.waitForSelector('#problem:not([hidden])');
    const text = await page.textContent('#problem');
    assert.match(text, /^Tumblox could not start: /);
    assert.match(text, c.says);
    assert.match(text, /Reloading the page may help/);
    assert.ok(!(await page.isVisible('#loading')), 'no "Loading…" beside it');
    await context.close();
  });
}
