// SPDX-License-Identifier: GPL-2.0-or-later
// The page on a phone held upright (390 x 844 CSS pixels, 3 device pixels
// each, touch only; Debian's chromium, headless, driven by playwright-core):
// the buttons work the menus, the phone's keyboard types into the program,
// and no pointer hides the picture until a mouse is used. Then, with a
// keyboard, which keys the page keeps from the browser where.
import { before, after, afterEach } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, folderText } from './server.mjs';
import { W, H, canvas, changed, settled, sleep, countColour } from './canvas.mjs';

// The same start as the page's other tests: one clock, the same pieces.
const clock = '2026-03-05T10:00:14.644';
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const cyan = [0, 0xaa, 0xaa], white = [0xff, 0xff, 0xff];

let server, browser, base;
const pageErrors = [];

before(async () => {
  ({ server, base } = await startServer());
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

afterEach(() => assert.deepEqual(pageErrors.splice(0), [], 'the page threw nothing'));

// A fresh browser profile (a folder of its own) with the game started in it.
async function started(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on('pageerror', e => {
    console.error('page error:', e.message);
    pageErrors.push(e.message);
  });
  await page.goto(`${base}index.html?clock=${clock}`);
  await page.waitForFunction(() => document.getElementById('loading').hidden &&
                                   document.querySelectorAll('#file-list a').length > 0);
  await settled(page);
  return { context, page };
}

// The pad's buttons, tapped with a finger in turn.
async function pad(page, ...names) {
  for (const name of names) {
    await page.getByRole('button', { name: new RegExp(name) }).tap();
    await sleep(150);
  }
}

const focused = page => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));

// What a phone's keyboard does in the field it types into: each key a
// keydown of no name (229), then the text through beforeinput and input
// events; a word the keyboard composes changes the field as it grows.
const phoneKeyboard = {
  // A letter as most keyboards send it: a cancelable beforeinput.
  async insert(page, inputType, data = null) {
    await page.evaluate(([inputType, data]) => {
      const f = document.activeElement;
      f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified', keyCode: 229, bubbles: true, cancelable: true }));
      const before = new InputEvent('beforeinput', { inputType, data, bubbles: true, cancelable: true });
      if (f.dispatchEvent(before)) {  // not taken: the browser changes the field itself
        if (inputType === 'insertText') f.value += data;
        else if (inputType === 'deleteContentBackward') f.value = f.value.slice(0, -1);
        else if (inputType === 'insertLineBreak') f.value += '\n';
        f.dispatchEvent(new InputEvent('input', { inputType, data, bubbles: true }));
      }
      f.dispatchEvent(new KeyboardEvent('keyup', { key: 'Unidentified', keyCode: 229, bubbles: true }));
    }, [inputType, data]);
    await sleep(100);
  },
  // A word composed letter by letter (no beforeinput one may cancel), then committed.
  async compose(page, word) {
    await page.evaluate(word => {
      const f = document.activeElement;
      const start = f.value;
      f.dispatchEvent(new CompositionEvent('compositionstart', { data: '' }));
      for (let n = 1; n <= word.length; ++n) {
        f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified', keyCode: 229, bubbles: true, isComposing: true }));
        f.value = start + word.slice(0, n);
        f.dispatchEvent(new InputEvent('input', { inputType: 'insertCompositionText', data: word.slice(0, n), isComposing: true, bubbles: true }));
      }
      f.dispatchEvent(new CompositionEvent('compositionend', { data: word }));
    }, word);
    await sleep(100);
  },
  // Text the browser put into the field itself, told only afterwards.
  async changed(page, text) {
    await page.evaluate(text => {
      const f = document.activeElement;
      f.value += text;
      f.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: text, bubbles: true }));
    }, text);
    await sleep(100);
  },
};

test('on a phone the pad goes through the menus: Menu, Right, Enter, Drop, Enter opens About', async () => {
  const { context, page } = await started(phone);
  for (const name of ['Menu', 'Pause', 'Turn', 'Enter', 'Left', 'Drop', 'Right']) {
    const b = await page.getByRole('button', { name: new RegExp(name) }).boundingBox();
    assert.ok(b.height >= 44 && b.width >= 44, `${name} is big enough for a finger`);
    assert.ok(b.y + b.height <= 844 && b.x >= 0 && b.x + b.width <= 390, `${name} is on the screen`);
    const fits = await page.getByRole('button', { name: new RegExp(name) }).evaluate(e => e.scrollWidth <= e.clientWidth);
    assert.ok(fits, `${name}'s label fits in it`);
  }
  const game = await settled(page);
  await pad(page, 'Menu', 'Right', 'Enter');
  const helpMenu = await settled(page);
  assert.ok(changed(game, helpMenu, 40, 15, 200, 80) > 500, 'the Help menu opened below Help');
  await pad(page, 'Drop');
  const about = await settled(page);
  assert.ok(changed(helpMenu, about, 40, 15, 200, 80) > 0, 'Drop moved the highlight onto About');
  await pad(page, 'Enter');
  const box = await settled(page);
  assert.ok(changed(about, box, 100, 100, 540, 400) > 5000, 'the About box opened');
  await pad(page, 'Enter');
  await settled(page);
  await pad(page, 'Menu', 'Menu');
  assert.equal(changed(game, await settled(page)), 0, 'back at the game');
  await context.close();
});

test('sideways, the seven buttons beside the picture are as big and on the screen', async () => {
  const { context, page } = await started({ ...phone, viewport: { width: 844, height: 390 } });
  const picture = await page.locator('#screen').boundingBox();
  for (const name of ['Menu', 'Pause', 'Turn', 'Enter', 'Left', 'Drop', 'Right']) {
    const b = await page.getByRole('button', { name: new RegExp(name) }).boundingBox();
    assert.ok(b.height >= 44 && b.width >= 44, `${name} is big enough for a finger`);
    assert.ok(b.x >= picture.x + picture.width && b.x + b.width <= 844 && b.y + b.height <= 390, `${name} beside the picture`);
    const fits = await page.getByRole('button', { name: new RegExp(name) }).evaluate(e => e.scrollWidth <= e.clientWidth);
    assert.ok(fits, `${name}'s label fits in it`);
  }
  await context.close();
});

test('on a phone no pointer shows until a mouse moves; taps still click', async () => {
  const { context, page } = await started(phone);
  const box = await page.locator('#screen').boundingBox();
  const at = (x, y) => ({ x: box.x + (x + 0.5) * box.width / W, y: box.y + (y + 0.5) * box.height / H });
  const game = await canvas(page);
  // The menu bar shows the pointer (the game, playing or paused, does not).
  await pad(page, 'Menu');
  const bar = await settled(page);
  assert.equal(changed(game, bar, 0, 15, W - 1, H - 1), 0, 'no arrow in the middle of the picture');
  // A tap on the bar's Help makes it current; no arrow where the finger was
  // (it would reach below the bar).
  const tip = at(85, 7);
  await page.touchscreen.tap(tip.x, tip.y);
  const tapped = await settled(page);
  assert.ok(changed(bar, tapped, 0, 0, 200, 14) > 0, 'the tap made Help the current entry');
  assert.equal(changed(bar, tapped, 0, 15, W - 1, H - 1), 0, 'and left no arrow');
  const [mx, my] = [300, 300];
  const mouse = at(mx, my);
  await page.mouse.move(mouse.x, mouse.y);
  const pointed = await settled(page);
  assert.ok(changed(tapped, pointed, mx, my, mx + 10, my + 15) > 20, 'a mouse moved: the arrow shows at its tip');
  assert.equal(changed(tapped, pointed, 0, 0, mx - 1, H - 1), 0, 'and nothing else changed');
  await pad(page, 'Menu');
  await context.close();
});

test('on a phone the help is read and a game played to its end with a finger, its quote typed on the phone\'s keyboard', async () => {
  const { context, page } = await started(phone);
  assert.equal(await focused(page), 'screen');
  const game = await canvas(page);
  // The Help menu's Help: the help text in the editor, the phone's keyboard up.
  await pad(page, 'Menu', 'Right', 'Enter', 'Enter');
  await page.waitForFunction(() => document.activeElement.id === 'typing');
  const help = await settled(page);
  await pad(page, 'Drop', 'Drop', 'Drop');
  assert.ok(changed(help, await settled(page)) > 0, 'Drop moves down the help text');
  await page.screenshot({ path: '/tmp/h34b-phone-help.png' });
  await pad(page, 'Menu');  // leaves the editor
  await page.waitForFunction(() => document.activeElement.id === 'screen');
  for (let i = 0; i < 3 && changed(game, await settled(page)) !== 0; ++i) await pad(page, 'Menu');  // and the menus
  assert.equal(changed(game, await settled(page)), 0, 'back at the game');

  // Dropped one after another, the pieces soon reach the top.
  await pad(page, 'Pause');
  let over = false;
  for (let i = 0; i < 60 && !over; ++i) {
    await pad(page, 'Drop');
    await sleep(300);
    over = countColour(await canvas(page), cyan, 166, 181, 174, 184) === 36;  // the Game Over box's title bar
  }
  assert.ok(over, 'the Game Over box opened');
  for (let i = 0; i < 50 && countColour(await canvas(page), white, 300, 220, 310, 222) !== 33; ++i) await sleep(100);
  await page.waitForFunction(() => document.activeElement.id === 'typing');

  await phoneKeyboard.compose(page, 'Hi');
  await phoneKeyboard.insert(page, 'insertText', ' ');
  await phoneKeyboard.insert(page, 'insertText', 'x');
  await phoneKeyboard.insert(page, 'deleteContentBackward');
  await phoneKeyboard.changed(page, 'Zo');
  await settled(page);
  await page.screenshot({ path: '/tmp/h34b-phone-quote.png' });
  await phoneKeyboard.insert(page, 'insertLineBreak');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'tumblox.hi1'));
  await page.waitForFunction(() => document.activeElement.id === 'screen');
  await settled(page);
  assert.match(await folderText(page, 'tumblox.hi1'), /Hi Zo/, 'the quote as typed, the x taken back');
  await page.screenshot({ path: '/tmp/h34b-phone-experts.png' });
  await context.close();
});

// Each key as the page leaves it to the browser (false) or keeps it for
// the program (true), on the game screen and in the editor; then the keys
// that put things right again, which are not looked at.
const keyTable = [
  ['F6', false, true],
  ['F7', false, true, ['Escape']],  // the editor's Find box
  ['Control+f', false, true, ['Escape']],
  ['Control+h', false, true],
  ['Control+1', false, true],
  ['Control+9', false, true],
  ['Alt+f', false, true],
  ['Alt+e', false, true],
  ['F9', true, true, ['F9']],  // the sound, back on
  ['Control+s', true, true, ['x']],  // the screen blanked and back
  ['Control+r', false, false],
  ['Alt+c', true, true, ['Escape']],  // the photo's box
];

async function takenKeys(page) {
  const taken = [];
  for (const [key, , , after = []] of keyTable) {
    await page.evaluate(() => { window.seen = []; });
    await page.keyboard.press(key);
    const seen = await page.evaluate(() => window.seen.filter(k => !/^(Control|Alt|Shift):/.test(k)));
    assert.equal(seen.length, 1, `${key}: ${seen}`);
    taken.push(seen[0].endsWith(':true'));
    for (const k of after) await page.keyboard.press(k);
    await settled(page);
  }
  return taken;
}

test('the page keeps from the browser the keys the game screen uses there, and the editor\'s only in the editor', async () => {
  const { context, page } = await started({ viewport: { width: 1500, height: 1000 } });
  await page.evaluate(() => {
    window.addEventListener('keydown', e => {
      window.seen.push(e.key + ':' + e.defaultPrevented);
      e.preventDefault();  // the test's own: the page stays where it is
    });
  });
  assert.deepEqual(await takenKeys(page), keyTable.map(row => row[1]), 'the game screen (paused)');
  await page.keyboard.press('Escape');
  await page.keyboard.press('h');
  await page.keyboard.press('Enter');  // the Help menu's Help: the help text in the editor
  await settled(page);
  assert.deepEqual(await takenKeys(page), keyTable.map(row => row[2]), 'the editor');
  assert.equal(await focused(page), 'screen', 'no touch: the picture kept the keyboard');
  await context.close();
});
