// SPDX-License-Identifier: GPL-2.0-or-later
// The page through what the browser does to it: a reload or a hidden tab in
// the middle of a game, a picture that loses the keyboard, an IndexedDB that
// refuses a write or holds a damaged entry, and two tabs without Web Locks.
// Each test has a browser profile of its own (an empty folder).
import { before, after, afterEach } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, folderText } from './server.mjs';
import { W, canvas, changed, settled, sleep, countColour } from './canvas.mjs';

const clock = '2026-03-05T10:00:14.644';
const cyan = [0, 0xaa, 0xaa], white = [0xff, 0xff, 0xff], red = [0xaa, 0, 0], grey = [0xaa, 0xaa, 0xaa];
// Screen rectangles: the Score panel, the well, the Playground's caption, the Experts list.
const scorePanel = [10, 308, 159, 377], well = [180, 50, 379, 449], caption = [180, 34, 379, 47];
const expertsList = [420, 50, 610, 440];

let server, browser, base;
const contexts = [];
const pageErrors = [];

// A browser profile of its own, with init scripts run before the page's own.
async function profile(...scripts) {
  const context = await browser.newContext({ viewport: { width: 1500, height: 1000 } });
  for (const s of scripts) await context.addInitScript(s);
  contexts.push(context);
  return context;
}

async function newTab(context) {
  const page = await context.newPage();
  page.on('pageerror', e => {
    console.error('page error:', e.message);
    pageErrors.push(e.message);
  });
  return page;
}

async function open(page) {
  await page.goto(`${base}index.html?clock=${clock}`);
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
}

// "Game paused - press key" stands on red in the Playground's caption.
const paused = pic => countColour(pic, red, ...caption) > 1500;

// The score of the game a file in the saved game's format holds.
const scoreIn = text => Number(text.split('\r\n')[1]);

// Plays from a paused game: a piece's first step down, then a hard drop.
async function dropOnePiece(page) {
  await page.keyboard.press('Space');
  await sleep(700);
  await page.keyboard.press('ArrowDown');
  await sleep(600);
}

// Drops pieces one after another until the Game Over box shows its quote field.
async function playToGameOver(page) {
  await page.keyboard.press('Space');
  let dialog = false;
  for (let i = 0; i < 60 && !dialog; ++i) {
    await page.keyboard.press('ArrowDown');
    await sleep(450);
    dialog = countColour(await canvas(page), cyan, 166, 181, 174, 184) === 36;  // its title bar, left of the well
  }
  assert.ok(dialog, 'the Game Over dialog opened');
  for (let i = 0; i < 50 && countColour(await canvas(page), white, 300, 220, 310, 222) !== 33; ++i) await sleep(100);
}

// The browser's hidden tab, as the page sees it: visibilityState changes and
// the event follows, which is all the page looks at. (A second tab brought
// to the front does not hide the first in headless Chromium.)
async function setVisibility(page, state) {
  await page.evaluate(s => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => s });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => s === 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

before(async () => {
  ({ server, base } = await startServer());
  browser = await launchBrowser();
});

afterEach(async () => {
  for (const c of contexts.splice(0)) await c.close();
  assert.deepEqual(pageErrors.splice(0), [], 'the page threw nothing');
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('a reload in the middle of a game resumes it at the same score, paused', async () => {
  const page = await newTab(await profile());
  await open(page);
  await settled(page);
  await dropOnePiece(page);
  const playing = await canvas(page);
  assert.ok(!paused(playing), 'the game runs');
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  const resumed = await settled(page);
  const kept = await folderText(page, 'tumblox.run');
  assert.ok(kept && scoreIn(kept) > 0, 'the kept game has the drop\'s points');
  assert.equal(changed(playing, resumed, ...scorePanel), 0, 'the same score');
  assert.equal(changed(playing, resumed, 180, 300, 379, 449), 0, 'the same board');
  assert.ok(paused(resumed), 'paused');
  assert.equal(await page.isVisible('#click-to-play'), false, 'the picture has the keyboard');
});

test('a game that ended is not resumed', async () => {
  const page = await newTab(await profile());
  await open(page);
  const fresh = await settled(page);
  await playToGameOver(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'tumblox.hi1'));
  await settled(page);
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  const again = await settled(page);
  assert.equal(await folderText(page, 'tumblox.run'), null, 'nothing kept');
  assert.equal(changed(fresh, again, ...scorePanel), 0, 'a new game at 0');
  assert.equal(changed(fresh, again, ...well), 0, 'on an empty board');
});

test('a hidden tab pauses the game, which stays paused when the tab shows again', async () => {
  const page = await newTab(await profile());
  await open(page);
  await settled(page);
  await dropOnePiece(page);
  assert.ok(!paused(await canvas(page)), 'the game runs');
  await setVisibility(page, 'hidden');
  // At the game's next step: a sound's wait, say, ends first.
  let hidden = await canvas(page);
  for (let i = 0; i < 20 && !paused(hidden); ++i) hidden = await sleep(100).then(() => canvas(page));
  assert.ok(paused(hidden), 'paused as F1 pauses');
  assert.ok(await folderText(page, 'tumblox.run'), 'the game is kept in the folder');
  await setVisibility(page, 'visible');
  await sleep(1500);
  const shown = await canvas(page);
  assert.ok(paused(shown), 'still paused');
  assert.equal(changed(hidden, shown, ...well), 0, 'nothing fell meanwhile');
  await page.keyboard.press('Space');
  await sleep(300);
  assert.ok(!paused(await canvas(page)), 'Space plays on');
});

test('"Click to play" shows while the picture lacks the keyboard, and a click gives it back', async () => {
  const page = await newTab(await profile());
  await open(page);
  await settled(page);
  assert.equal(await page.isVisible('#click-to-play'), false);
  await page.click('#files', { position: { x: 3, y: 3 } });  // the file panel: the keyboard is the page's
  await page.waitForSelector('#click-to-play', { state: 'visible' });
  assert.equal(await page.textContent('#click-to-play'), 'Click to play');
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector('#click-to-play', { state: 'hidden' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).overscrollBehaviorY), 'none',
               'no pull-to-refresh');
});

// A full store, as IndexedDB reports it: every put throws QuotaExceededError
// once the test says so.
const refusingPuts = () => {
  const put = IDBObjectStore.prototype.put;
  window.refusePuts = false;
  IDBObjectStore.prototype.put = function () {
    if (window.refusePuts) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, arguments);
  };
};

test('a refused write shows "Experts list not saved" after a game over, and the entry comes back', async () => {
  const page = await newTab(await profile(refusingPuts));
  await open(page);
  const fresh = await settled(page);
  await page.evaluate(() => { window.refusePuts = true; });
  await playToGameOver(page);
  await page.keyboard.type('Refused');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /did not store .*tumblox\.hi1.*QuotaExceededError/.test(document.getElementById('folder-note').textContent));
  const message = await settled(page);
  await page.keyboard.press('Enter');  // the message's OK
  const after = await settled(page);
  assert.ok(changed(message, after, 220, 200, 420, 280) > 500, 'a message box stood in the middle and went with Enter');
  assert.ok(paused(after), 'then a new game waits');
  // What IndexedDB refused, localStorage kept: the next visit has the entry.
  await page.evaluate(() => { window.refusePuts = false; });
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  assert.match(await folderText(page, 'tumblox.hi1') || '', /Refused/);
  assert.ok(changed(fresh, await settled(page), ...expertsList) > 0, 'the Experts panel shows it');
});

test('a refused write shows "Game not saved" after F4, and the game plays on', async () => {
  const page = await newTab(await profile(refusingPuts));
  await open(page);
  const game = await settled(page);
  await page.evaluate(() => { window.refusePuts = true; });
  await page.keyboard.press('F4');
  await page.waitForFunction(() => /did not store .*tumblox\.sav.*QuotaExceededError/.test(document.getElementById('folder-note').textContent));
  const message = await settled(page);
  assert.ok(changed(game, message, 220, 200, 420, 280) > 500, 'a message box in the middle');
  await page.keyboard.press('Enter');  // its OK
  assert.equal(changed(game, await settled(page)), 0, 'the game as it was');
  await page.evaluate(() => { window.refusePuts = false; });
  await page.keyboard.press('F4');
  await page.waitForFunction(() => document.getElementById('folder-note').textContent === '');
  assert.equal(changed(game, await settled(page)), 0, 'stored this time: no message');
});

// An Experts list as the game writes it, and two entries of no shape a file
// of the folder has, put in the database before the start.
async function putEntries(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('/tumblox', 21);
    req.onupgradeneeded = () => {
      const s = req.result.createObjectStore('FILE_DATA');
      s.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = () => {
      const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      const line = 'high   1200 Whole list' + ' '.repeat(30) + '  5.3.95 \r\n';
      store.put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(line) }, '/tumblox/tumblox.hi1');
      store.put({ timestamp: new Date(), mode: 'broken' }, '/tumblox/broken.dat');
      store.put({ timestamp: new Date(), mode: 0o100644, contents: 'not bytes' }, '/tumblox/notes.txt');
      tx.oncomplete = () => { req.result.close(); resolve(); };
      tx.onabort = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }));
}

test('a damaged entry is skipped and named; the Experts list loads whole', async () => {
  const context = await profile();
  const setup = await newTab(context);
  await setup.goto(`${base}manifest.webmanifest`);  // the page's origin, without the program
  await putEntries(setup);
  await setup.close();
  const game = await newTab(context);
  await open(game);
  const shown = await settled(game);
  assert.match(await game.textContent('#folder-note'), /damaged.*broken\.dat.*notes\.txt|damaged.*notes\.txt.*broken\.dat/);
  assert.match(await folderText(game, 'tumblox.hi1'), /Whole list/);
  assert.ok(countColour(shown, grey, ...expertsList) < 191 * 391, 'the entry shows in the Experts panel');
  const names = await game.evaluate(() => Array.from(document.querySelectorAll('#file-list a'), a => a.dataset.name));
  assert.ok(!names.includes('broken.dat') && !names.includes('notes.txt'), names.join());
  assert.ok(names.includes('tumblox.hlp'), 'the rest of the folder is there');
});

test('without Web Locks a second tab offers "Play here", and the first tab\'s entry survives', async () => {
  const context = await profile(() => { delete Navigator.prototype.locks; });
  const first = await newTab(context);
  await open(first);
  assert.equal(await first.evaluate(() => 'locks' in navigator), false);
  await settled(first);
  const second = await newTab(context);
  await second.goto(`${base}index.html?clock=${clock}`);
  await second.waitForSelector('#take-over');
  await first.bringToFront();
  await playToGameOver(first);
  await first.keyboard.type('First tab');
  await first.keyboard.press('Enter');
  await first.waitForFunction(() => Array.from(document.querySelectorAll('#file-list a')).some(a => a.dataset.name === 'tumblox.hi1'));
  await settled(first);
  assert.equal(await second.isVisible('#take-over'), true, 'the second tab still waits');
  await second.bringToFront();
  await second.click('#take-over');
  await first.waitForSelector('#closing:not([hidden])', { timeout: 10000 });
  assert.match(await first.textContent('#closing-text'), /another tab/);
  await second.waitForFunction(() => document.querySelectorAll('#file-list a').length > 0);
  assert.match(await folderText(second, 'tumblox.hi1') || '', /First tab/);
  await settled(second);
});
