// SPDX-License-Identifier: GPL-2.0-or-later
// The game's page for page.test.mjs and folder.test.mjs: one server and one
// browser for a file's tests, and for each test a browser profile of its own
// (an empty folder, no setting chosen, a scripted pad behind the Gamepad
// API) with a tab not yet loaded, which the test starts itself; what the
// tests do with the page, on the tab in front (page).
import { before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, copyFileSync, readdirSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { root, web, startServer, launchBrowser, folderText as folderTextOf } from './server.mjs';
import { canvas as canvasOf, changed, countColour } from './canvas.mjs';

// The local time the page and the test machine both start at: one clock,
// one seed, the same pieces.
export const clock = '2026-03-05T10:00:14.644';
export const W = 640, H = 480;

let server, browser, context;
export let page, base, scratch;

// The tab the helpers work on from now on: a second one, or a new one after a close.
export function usePage(tab) {
  page = tab;
}

// A PPM picture (P6, 8-bit) as its RGB bytes.
export function ppmPixels(bytes) {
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
export const canvas = () => canvasOf(page);

export const sleep = ms => new Promise(r => setTimeout(r, ms));

// Waits until the canvas stays the same for a moment and answers it.
export async function settled(quiet = 400, limit = 15000) {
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
export async function click(x, y, button = 'left') {
  await pointerTo(x, y);
  await page.mouse.down({ button });
  await sleep(100);
  await page.mouse.up({ button });
}

// A touchpad's tap: press and release in one go, with no time between.
export async function tap(x, y) {
  await pointerTo(x, y);
  await page.mouse.down();
  await page.mouse.up();
}

export async function pointerTo(x, y) {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H);
}

export async function files() {
  return page.evaluate(() => Array.from(document.querySelectorAll('#file-list a'), a => a.dataset.name));
}

export async function open() {
  await page.goto(`${base}index.html?clock=${clock}`);
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
}

// The page started and its first game running.
export async function playing() {
  await open();
  await settled();
  await page.keyboard.press('Space');
}

// Alt+C with O: a photo of the screen in the folder, listed.
export async function takePhoto() {
  await page.keyboard.press('Alt+c');
  await settled();
  await page.keyboard.press('o');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'noname.pcx'));
}

// A second tab of the profile takes the game over from the first, which
// ends; the second is the page from then on.
export async function takeOver() {
  const second = await newTab();
  await second.goto(`${base}index.html?clock=${clock}`);
  await second.click('#take-over');
  await page.waitForSelector('#closing:not([hidden])', { timeout: 10000 });
  await second.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  await page.close();
  usePage(second);
}

// Errors the page threw (a trap of the program, an exception of the page's
// script): each test ends with none.
const pageErrors = [];
export function watchErrors(tab) {
  tab.on('pageerror', e => {
    console.error('page error:', e.message);
    pageErrors.push(e.message);
  });
}

// A new tab of the test's browser profile, in front.
export async function newTab() {
  const tab = await context.newPage();
  watchErrors(tab);
  return tab;
}

// A file of the page's folder as text.
export const folderText = name => folderTextOf(page, name);

export const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));

// Drops pieces one after another until the Game Over box shows its quote field.
export async function playToGameOver() {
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
export async function closeTab(leave = true) {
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
export async function windowClosingSeconds() {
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

export const grey = [0xaa, 0xaa, 0xaa], black = [0, 0, 0], cyan = [0, 0xaa, 0xaa], white = [0xff, 0xff, 0xff];

// Registers the hooks of a file of page tests: call it once at its top.
export function pagePerTest() {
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
}
