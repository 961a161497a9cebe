// SPDX-License-Identifier: GPL-2.0-or-later
// The game's folder on the web page across what a browser does to it: a
// second tab that takes the game over, a reload, a tab closed in a dialog or
// the editor, and the program's own end (F5) with a new run after it. Each
// test has a browser profile of its own and starts the page itself
// (game_page.mjs).
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import path from 'node:path';
import { web } from './server.mjs';
import { changed, countColour } from './canvas.mjs';
import {
  page, base, clock, usePage, pagePerTest, canvas, sleep, settled, click, files, open, takePhoto, takeOver,
  newTab, folderText, focused, playToGameOver, closeTab, windowClosingSeconds, grey, cyan, white,
} from './game_page.mjs';

pagePerTest();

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
  usePage(second);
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

test('closing the tab in the Game Over box enters the result and the quote', async () => {
  await open();
  await settled();
  await playToGameOver();
  await click(200, 224);
  await page.keyboard.type('Closed');
  await settled();  // the quote shows in its field, as a player sees it before closing
  assert.equal(await closeTab(), false, 'no question: the box is finished as Enter finishes it');
  usePage(await newTab());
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
  usePage(await newTab());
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
  usePage(await newTab());
  await open();
  assert.match(await folderText('tumblox.edt'), /Kept/, 'the working file keeps the edits');
  await settled();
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
