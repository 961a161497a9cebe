// SPDX-License-Identifier: GPL-2.0-or-later
// The web page in a real browser (Debian's chromium, headless, driven by
// playwright-core): the program runs from build-web/, served on 127.0.0.1,
// keys and clicks in, the canvas and the folder's files out. Each test has a
// browser profile of its own and starts the page itself (game_page.mjs).
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { root, web } from './server.mjs';
import { changed, countColour } from './canvas.mjs';
import {
  page, scratch, clock, pagePerTest, ppmPixels, canvas, sleep, settled, click, tap, pointerTo, files, open,
  playing, focused, black, W, H,
} from './game_page.mjs';

pagePerTest();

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
