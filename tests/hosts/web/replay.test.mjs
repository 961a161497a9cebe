// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded runs on the page: each kept recording of tests/replays, added to
// the game's folder, replays from its "Replay" button to its kept line; a
// file that is no recording says so.
import { before, after } from 'node:test';
import { test } from './order.mjs';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { root, startServer, launchBrowser } from './server.mjs';

const kept = path.join(root, 'tests', 'replays');

let browser, server, base;

before(async () => {
  browser = await launchBrowser();
  ({ server, base } = await startServer());
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// The page with name added to its folder, replayed from its button; what
// the program printed and said on its error stream.
async function replayOnPage(name, bytes) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const printed = [], said = [];
  page.on('console', m => (m.text().startsWith('score ') ? printed : said).push(m.text()));
  page.on('pageerror', e => said.push(e.message));
  await page.goto(`${base}index.html?speed=10`);
  await page.waitForFunction(() => document.getElementById('loading').hidden &&
                                   document.querySelectorAll('#file-list a').length > 0);
  await page.evaluate(([n, b]) => Module.host.addFile(n, new Uint8Array(b)), [name, [...bytes]]);
  await page.evaluate(() => Module.onFiles(Module.host.listFiles()));
  await page.click(`#file-list li:has(a[data-name="${name}"]) button.replay`);
  await page.waitForFunction(() => new URLSearchParams(location.search).get('replay') !== null);
  const ended = () => printed.some(l => l.startsWith('score ')) || said.some(l => l.startsWith('replay: '));
  for (let waited = 0; !ended() && waited < 90000; waited += 100) await new Promise(r => setTimeout(r, 100));
  await context.close();
  return { line: printed.filter(l => l.startsWith('score ')).pop(), said };
}

for (const file of readdirSync(kept).filter(f => f.endsWith('.tbr'))) {
  test(`the kept recording ${file} replays on the page to its line`, async () => {
    const want = readFileSync(path.join(kept, file.replace(/\.tbr$/, '.line')), 'utf8').trim();
    const { line, said } = await replayOnPage(file, readFileSync(path.join(kept, file)));
    assert.equal(line, want, said.join('\n'));
  });
}

test('a file that is no recording is refused on the page with its line', async () => {
  const { line, said } = await replayOnPage('notes.tbr', Buffer.from('Tumblox saved game\n'));
  assert.equal(line, undefined);
  assert.ok(said.some(l => l === 'replay: line 1: not a Tumblox replay'), said.join('\n'));
});
