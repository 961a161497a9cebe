// SPDX-License-Identifier: GPL-2.0-or-later
// The web page in a real browser (Debian's chromium, headless, driven by
// playwright-core): the program runs from build-web/, served on 127.0.0.1,
// keys and clicks in, the canvas and the folder's files out. Each test has a
// browser profile of its own (an empty folder, no setting chosen) and starts
// the page itself.
import { before, after, beforeEach, afterEach } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, copyFileSync, readdirSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root, web, startServer, launchBrowser, folderText as folderTextOf } from './server.mjs';
import { canvas as canvasOf, changed, countColour } from './canvas.mjs';

// The local time the page and the test machine both start at: one clock,
// one seed, the same pieces.
const clock = '2026-03-05T10:00:14.644';
const W = 640, H = 480;

let server, browser, context, page, base, scratch;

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
const canvas = () => canvasOf(page);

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

// The page started and its first game running.
async function playing() {
  await open();
  await settled();
  await page.keyboard.press('Space');
}

// Alt+C with O: a photo of the screen in the folder, listed.
async function takePhoto() {
  await page.keyboard.press('Alt+c');
  await settled();
  await page.keyboard.press('o');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'noname.pcx'));
}

// A second tab of the profile takes the game over from the first, which
// ends; the second is the page from then on.
async function takeOver() {
  const second = await newTab();
  await second.goto(`${base}index.html?clock=${clock}`);
  await second.click('#take-over');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 10000 });
  await second.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  await page.close();
  page = second;
}

// Errors the page threw (a trap of the program, an exception of the page's
// script): each test ends with none.
const pageErrors = [];
function watchErrors(tab) {
  tab.on('pageerror', e => {
    console.error('page error:', e.message);
    pageErrors.push(e.message);
  });
}

// A new tab of the same browser, in front.
async function newTab() {
  const tab = await context.newPage();
  watchErrors(tab);
  return tab;
}

// A file of the page's folder as text.
const folderText = name => folderTextOf(page, name);

const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));

// Drops pieces one after another until the Game Over box shows its quote field.
async function playToGameOver() {
  await page.keyboard.press('Space');
  let dialog = false;
  for (let i = 0; i < 60 && !dialog; ++i) {
    await page.keyboard.press('ArrowDown');
    await sleep(450);
    dialog = countColour(await canvas(), cyan, 166, 181, 174, 184) === 36;  // its title bar, left of the well
  }
  assert.ok(dialog, 'the Game Over dialog opened');
  // Its quote field shows once the game-over sound has played.
  for (let i = 0; i < 50 && countColour(await canvas(), white, 300, 220, 310, 222) !== 33; ++i) await sleep(100);
}

// Closes the tab as a person does, answering the page's question (if it
// asks) with leave; answers whether it asked.
async function closeTab(leave = true) {
  let asked = false;
  const closed = new Promise(r => page.once('close', r));
  page.once('dialog', d => {
    asked = d.type() === 'beforeunload';
    if (leave) d.accept(); else d.dismiss();
  });
  await page.close({ runBeforeUnload: true });
  if (leave) await closed;
  else await sleep(1000);
  return asked;
}

// Seconds the desktop window takes from F5 to its end, in a virtual X
// display; null where no display server or window build is at hand.
async function windowClosingSeconds() {
  const program = path.join(root, 'build/tumblox');
  // F5 goes down alone through XTEST by its key code: xdotool's key takes
  // the first modifiers the keyboard map lists for a key's symbol, which in
  // newer maps makes F5 an Alt+F5.
  const press = path.join(root, 'build/bench/x_input');
  const tools = ['Xvfb', 'xdotool'].every(t => { try { execFileSync('which', [t]); return true; } catch { return false; } });
  if (!tools || !existsSync(program) || !existsSync(press)) return null;
  const folder = mkdtempSync(path.join(scratch, 'window-'));
  for (const f of readdirSync(path.join(root, 'data'))) copyFileSync(path.join(root, 'data', f), path.join(folder, f));
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = ':' + await new Promise(r => xvfb.stdio[3].on('data', c => r(String(c).trim())));
  const env = { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' };
  delete env.SDL_VIDEODRIVER;
  const game = spawn(program, [], { cwd: folder, env, stdio: 'ignore' });
  const ended = new Promise(r => game.on('exit', r));
  try {
    const id = execFileSync('xdotool', ['search', '--sync', '--name', '^Tumblox$'], { env }).toString().split('\n')[0];
    await sleep(2000);
    execFileSync('xdotool', ['windowfocus', '--sync', id], { env });
    const start = performance.now();
    execFileSync(press, ['hold', 'F5', '0.01'], { env });
    await ended;
    return (performance.now() - start) / 1000;
  } finally {
    game.kill();
    xvfb.kill();
  }
}

const grey = [0xaa, 0xaa, 0xaa], black = [0, 0, 0], cyan = [0, 0xaa, 0xaa], white = [0xff, 0xff, 0xff];

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'tumblox-web-'));
  ({ server, base } = await startServer());
  browser = await launchBrowser();
});

// A browser profile of its own for each test, with a tab not yet loaded.
beforeEach(async () => {
  context = await browser.newContext({ viewport: { width: 1500, height: 1000 }, acceptDownloads: true });
  // A scripted controller behind the Gamepad API, plugged in by the test.
  await context.addInitScript(() => {
    const pad = {
      id: 'Scripted pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    let plugged = false, looks = 0;  // looks at the pad since its last change
    navigator.getGamepads = () => {
      ++looks;
      return [plugged ? pad : null, null, null, null];
    };
    // The listeners for pads: a browser looks for pads while there are any.
    window.padListeners = 0;
    const add = window.addEventListener, remove = window.removeEventListener;
    window.addEventListener = function (type, ...rest) {
      if (/^gamepad/.test(type)) ++window.padListeners;
      return add.call(this, type, ...rest);
    };
    window.removeEventListener = function (type, ...rest) {
      if (/^gamepad/.test(type)) --window.padListeners;
      return remove.call(this, type, ...rest);
    };
    window.scriptedPad = {
      plugIn() {
        plugged = true;
        const e = new Event('gamepadconnected');
        e.gamepad = pad;
        window.dispatchEvent(e);
      },
      press(button, down) {
        pad.buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
        pad.timestamp = performance.now();
        looks = 0;
      },
      looks: () => looks,
    };
  });
  page = await newTab();
});

afterEach(async () => {
  await context.close();
  assert.deepEqual(pageErrors.splice(0), [], 'the page threw nothing');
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
  execFileSync(path.join(root, 'build/tests/hosts/web/web_first_screen'), ['first.ppm', clock], { cwd: desktop });
  const reference = ppmPixels(readFileSync(path.join(desktop, 'first.ppm')));
  await open();
  const first = await settled();
  assert.equal(changed(first, reference), 0);
  const scale = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 640);
  assert.equal(scale, 2, 'the largest whole factor that fits the page');
});

test('Space, Left, Up and Down play', async () => {
  await open();
  const paused = await settled();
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

test('the audio runs while a sound plays and rests again after it', async () => {
  await playing();
  const states = new Set();
  await sleep(700);  // a piece drops once it has taken its first step down
  await page.keyboard.press('ArrowDown');  // a drop and its sound
  for (let i = 0; i < 20; ++i) {
    states.add(await page.evaluate(() => Module.host.audioState()));
    await sleep(50);
  }
  assert.ok(states.has('running'), [...states].join());
  let state = '';
  for (let i = 0; i < 40 && state !== 'suspended'; ++i) {
    await sleep(100);
    state = await page.evaluate(() => Module.host.audioState());
  }
  assert.equal(state, 'suspended', 'nothing queued: the context rests');
});

test('the browser\'s shortcuts pass, the game\'s keys are kept', async () => {
  await playing();
  await page.keyboard.press('Space');  // paused, so that no key plays
  await settled();
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', e => {
      window.prevented.push(e.key + ':' + e.defaultPrevented);
      e.preventDefault();  // the test's own: the page stays where it is
    });
  });
  for (const key of ['Control+Equal', 'Control+Minus', 'Control+0', 'Control+r', 'Alt+ArrowLeft', 'Control+l', 'Control+s'])
    await page.keyboard.press(key);
  await page.keyboard.press('x');  // the blanked screen comes back
  const seen = await page.evaluate(() => window.prevented.filter(k => !/^(Control|Alt|Shift):/.test(k)));
  assert.deepEqual(seen, ['=:false', '-:false', '0:false', 'r:false', 'ArrowLeft:false', 'l:false', 's:true', 'x:true']);
  await settled();
  await page.keyboard.press('Space');  // playing again
});

test('a pad moves the piece once the Game controller switch is on, as the window\'s pads do', async () => {
  await playing();
  await sleep(200);
  assert.equal(await page.evaluate(() => window.padListeners), 0, 'nobody listens for pads before');
  await page.check('#pads');
  assert.equal(await page.evaluate(() => window.padListeners), 2, 'pads coming and going');
  await page.locator('#screen').focus();
  const before = await canvas();
  await page.evaluate(() => window.scriptedPad.plugIn());
  // D-pad left, then down: the piece drops. Each button is held 80 ms, as a
  // thumb presses it, and longer until the program has looked at the pad
  // twice meanwhile: it reads a pad's state when it looks, and a loaded
  // machine looks later.
  const held = async () => {
    await sleep(80);
    for (let waited = 80; waited < 3000 && await page.evaluate(() => window.scriptedPad.looks()) < 2; waited += 10)
      await sleep(10);
  };
  for (const button of [14, 13]) {
    await page.evaluate(b => window.scriptedPad.press(b, true), button);
    await held();
    await page.evaluate(b => window.scriptedPad.press(b, false), button);
    await held();
  }
  await sleep(400);
  assert.ok(changed(before, await canvas(), 180, 300, 380, 450) > 100, 'the piece lies at the bottom of the well');
  await page.uncheck('#pads');
  assert.equal(await page.evaluate(() => window.padListeners), 0, 'switched off, nobody listens');
  assert.equal(await page.evaluate(() => localStorage.getItem('tumblox game controller')), 'off', 'kept for the next visit');
  await page.locator('#screen').focus();
});

test('Esc, Return opens the File menu; clicks are answered', async () => {
  await playing();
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

test('a tap of no length on a menu entry opens it, 20 times of 20', async () => {
  await open();
  const game = await settled();
  // A press on another entry of the bar than its current one only moves
  // there: Help is made current first, with a click as a person holds it.
  await click(320, 300, 'right');
  await sleep(300);
  await click(85, 7);
  await sleep(300);
  for (let i = 0; i < 3 && changed(game, await canvas(), 0, 15, 200, 150) !== 0; ++i) {
    await page.keyboard.press('Escape');
    await sleep(300);
  }
  let opened = 0;
  for (let i = 0; i < 20; ++i) {
    await click(320, 300, 'right');  // to the menu bar
    await sleep(300);
    const bar = await canvas();
    await tap(85, 7);  // Help
    await sleep(300);
    if (changed(bar, await canvas(), 0, 15, 200, 150) > 1000) ++opened;
    for (let k = 0; k < 3 && changed(game, await canvas(), 0, 15, 200, 150) !== 0; ++k) {
      await page.keyboard.press('Escape');
      await sleep(300);
    }
  }
  console.log(`# a tap on a menu entry opened it ${opened} times of 20`);
  assert.equal(opened, 20);
  assert.equal(changed(game, await settled()), 0, 'back at the game');
});

test('Alt+C with O writes a photo, listed and equal to the canvas', async () => {
  await open();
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
  // The download link has the keyboard now; a click on the picture gives it back.
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
  await click(639, 479);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
});

test('a second tab offers to take the game over; the first saves and ends', async () => {
  await open();
  await takePhoto();
  const second = await newTab();
  await second.goto(`${base}index.html?clock=${clock}`);
  await second.waitForSelector('#take-over');
  assert.match(await second.textContent('#other-tab'), /The game is open in another tab/);
  assert.equal(await page.isVisible('#closing'), false, 'the first tab plays on until asked');
  await second.click('#take-over');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 10000 });
  assert.match(await page.textContent('#closing-text'), /another tab/);
  await second.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  await page.close();
  page = second;
  assert.ok((await files()).includes('noname.pcx'), 'the second tab has the first one\'s photo');
  await settled();
});

test('a game played to its end keeps its Experts entry across a reload', async () => {
  await open();
  const before = await settled();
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

test('the first tab\'s photo survived the second tab\'s game over', async () => {
  await open();
  await settled();
  await takePhoto();
  await takeOver();
  await settled();
  await playToGameOver();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'tumblox.hi1'));
  await settled();
  await sleep(500);  // the folder is saved to IndexedDB
  await open();
  assert.ok((await files()).includes('noname.pcx'));
  assert.ok((await files()).includes('tumblox.hi1'));
});

test('Ctrl+S blanks the screen and a key brings it back', async () => {
  await open();
  const shown = await settled();
  await page.keyboard.press('Control+s');
  await sleep(500);
  const blank = await canvas();
  assert.ok(countColour(blank, black) > W * H * 0.95, 'the screen went dark');
  await page.keyboard.press('x');
  await sleep(500);
  assert.equal(changed(await settled(), shown), 0, 'the picture is back as it was');
});

test('closing the tab in the Game Over box enters the result and the quote', async () => {
  await open();
  await settled();
  await playToGameOver();
  await click(200, 224);
  await page.keyboard.type('Closed');
  await settled();  // the quote shows in its field, as a player sees it before closing
  assert.equal(await closeTab(), false, 'no question: the box is finished as Enter finishes it');
  page = await newTab();
  await open();
  assert.match(await folderText('tumblox.hi1'), /Closed/);
  await settled();
});

test('closing the tab in the editor with unsaved edits asks, and keeps them', async () => {
  await open();
  await settled();
  await page.keyboard.press('Escape');
  await page.keyboard.press('h');
  await page.keyboard.press('Enter');  // the Help menu's Help: the help text in the editor
  await settled();
  assert.equal(await closeTab(), false, 'nothing edited: no question');
  page = await newTab();
  await open();
  assert.equal(await folderText('tumblox.edt'), null, 'no working file left behind');
  await page.keyboard.press('Escape');
  await page.keyboard.press('h');
  await page.keyboard.press('Enter');
  await settled();
  await page.keyboard.type('Kept');
  await settled();
  assert.equal(await closeTab(false), true, 'the browser asks before the edits go');
  assert.equal(page.isClosed(), false, 'staying keeps the page');
  assert.equal(await closeTab(true), true);
  page = await newTab();
  await open();
  assert.match(await folderText('tumblox.edt'), /Kept/, 'the working file keeps the edits');
  await settled();
});

test('the page\'s own controls work from the keyboard: Tab and Enter on "Add a file"', async () => {
  await open();
  await settled();
  await page.click('#files', { position: { x: 3, y: 3 } });  // the panel beside the picture: the keyboard is the page's
  assert.notEqual(await focused(), 'screen');
  for (let i = 0; i < 30 && await focused() !== 'upload'; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(), 'upload');
  // The browser hands the file dialog to the test once it has been told to,
  // which takes a moment.
  let chooser = null;
  const take = c => { chooser = c; };
  page.on('filechooser', take);
  await sleep(300);
  await page.keyboard.press('Enter');
  for (let i = 0; i < 50 && !chooser; ++i) await sleep(100);
  page.off('filechooser', take);
  assert.ok(chooser, 'Enter opened the file dialog');
  await chooser.setFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('typed at home\r\n') });
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'notes.txt'));
  await click(639, 479);  // the picture has the keyboard again
  assert.equal(await focused(), 'screen');
});

test('F5 shows the closing page, after the closing animation in the window\'s time', async () => {
  await open();
  await settled();
  await takePhoto();  // a file of this run's, which the next one finds
  await settled();
  const start = Date.now();
  await page.keyboard.press('F5');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 20000 });
  const seconds = (Date.now() - start) / 1000;
  const window = await windowClosingSeconds();
  console.log(`# F5 to the end: the page ${seconds.toFixed(2)} s, the window ${window === null ? 'not measured' : window.toFixed(2) + ' s'}`);
  // 559 steps of 1 ms, then 1 s: at least 1.56 s.
  assert.ok(seconds >= 1.55, `${seconds} s`);
  if (window !== null) assert.ok(seconds <= window * 1.15 + 0.1, `the page ${seconds} s, the window ${window} s`);
  assert.match(await page.textContent('#closing-text'), /Have a nice day !/);
  for (let i = 0; i < 10 && await focused() !== 'restart'; ++i) await page.keyboard.press('Tab');
  assert.equal(await focused(), 'restart');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  await settled();
  await page.keyboard.press('F5');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 20000 });
  assert.match(await page.textContent('#closing-text'), /Have a nice day !/);
  assert.ok(await page.isVisible('#restart'));
  await page.click('#restart');
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  assert.ok((await files()).includes('noname.pcx'), 'a new run with the same folder');
});
