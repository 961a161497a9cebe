// SPDX-License-Identifier: GPL-2.0-or-later
// What the web page costs the processor while nobody types: paused, with the
// File menu open, and while a game runs at level 1 (its pieces land with a
// sound), as the share of one core that the whole browser took over 10
// seconds: the browser process and every process below it (the page's
// renderer, the audio and GPU processes), in nanoseconds from the scheduler's
// count of every thread (/proc/PID/task/*/schedstat), in headless chromium.
// Beside it, in a browser of its own each:
// - the least Emscripten page that waits as the paused game does
//   (build-web/bench/web_idle.html: a program asleep until an event that
//   never comes), the peer of the idle states;
// - the least page that shows and plays what the game page did while it was
//   measured playing (build-web/bench/web_frames.html: as many puts of a part
//   of the canvas of the same size, as many sounds of the same length), the
//   peer of the playing state;
// - the desktop window's figures from bench/idle_cost.sh in the same run.
// Each browser is left to finish its own start-up work before a page is
// opened: some 30 s after it starts, chromium spends about 0.3 s of a core
// on itself, which would otherwise fall into whichever state was measured.
// Goals: at most 1.0 % paused, 2.0 % playing, and at most 3 x the window's
// share in each state. Report only.
// Usage: node bench/web_cost.mjs   (after ./web.sh or ./test.sh built build-web/)
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const top = path.resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const sleep = ms => new Promise(r => setTimeout(r, ms));
const seconds = 10;

function parent(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(s.slice(s.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return 0;
  }
}

// Nanoseconds one process's threads have run, the ones alive now.
function runNs(pid) {
  let total = 0;
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      } catch { /* the thread ended */ }
    }
  } catch { /* the process ended */ }
  return total;
}

// Processor nanoseconds of the browser process and all its descendants.
function browserNs(browserPid) {
  let total = 0;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    for (let p = Number(name); p > 1; p = parent(p))
      if (p === browserPid) { total += runNs(Number(name)); break; }
  }
  return total;
}

async function measure(what, browserPid, detail = () => '') {
  const before = browserNs(browserPid);
  await sleep(seconds * 1000);
  const share = (browserNs(browserPid) - before) / 1e9 / seconds * 100;
  console.log(`${what.padEnd(28)} ${share.toFixed(2).padStart(5)} % of one core${await detail()}`);
  return share;
}

// What the game page showed and played from now on: its puts of the
// picture, their pixels, and its sounds with their length.
async function countWork(p) {
  await p.evaluate(() => {
    const host = Module.host, put = host.putPicture, queue = host.queueAudio;
    const work = window.benchWork = { puts: 0, pixels: 0, sounds: 0, soundMs: 0 };
    host.putPicture = function (rgba, x, y, w, h) {
      ++work.puts;
      work.pixels += w * h;
      return put.apply(this, arguments);
    };
    host.queueAudio = function (samples, count) {
      if (host.audioPendingUs() === 0) ++work.sounds;
      work.soundMs += count / host.audioRate() * 1000;
      return queue.apply(this, arguments);
    };
  });
  return async () => {
    const w = await p.evaluate(() => window.benchWork);
    return { puts: w.puts, pixels: w.puts ? Math.round(w.pixels / w.puts) : 0, sounds: w.sounds,
             soundMs: w.sounds ? Math.round(w.soundMs / w.sounds) : 0 };
  };
}

const workText = w => `: ${w.puts} puts of ${w.pixels} pixels, ${w.sounds} sounds of ${w.soundMs} ms`;

// How the page keeps time: the program's waits over 5 s, how many ended a
// second, and how late those that ran their full length ended.
async function waitsReport(p, what) {
  const w = await p.evaluate(async () => {
    const wait = Module.host.wait, late = [];
    let ended = 0;
    Module.host.wait = function (ms) {
      const start = performance.now();
      return wait.call(this, ms).then(timedOut => {
        ++ended;
        if (timedOut && ms > 0) late.push(performance.now() - start - ms);
        return timedOut;
      });
    };
    await new Promise(r => setTimeout(r, 5000));
    Module.host.wait = wait;
    late.sort((a, b) => a - b);
    const at = q => late[Math.min(late.length - 1, Math.floor(late.length * q))];
    return { perSecond: ended / 5, p50: at(0.5), p99: at(0.99), max: late[late.length - 1], early: late.filter(x => x < 0).length };
  });
  const label = `waits, ${what}:`.padEnd(28);
  if (w.max === undefined) console.log(`${label} ${w.perSecond.toFixed(1)} a second, none ran its full length`);
  else console.log(`${label} ${w.perSecond.toFixed(1)} a second, ended late by ${w.p50.toFixed(2)} ms ` +
                   `(median), ${w.p99.toFixed(2)} ms (99 %), ${w.max.toFixed(2)} ms at most; ${w.early} early`);
}

// Runs fn with a fresh headless browser showing the page at address, once
// the browser has done its own start-up work.
const settleMs = 40000;
async function withBrowser(address, fn) {
  const browserServer = await chromium.launchServer({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const launched = Date.now();
  const browser = await chromium.connect(browserServer.wsEndpoint());
  try {
    const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
    await sleep(launched + settleMs - Date.now());
    await page.goto(address);
    await sleep(3000);
    return await fn(page, browserServer.process().pid);
  } finally {
    await browser.close();
    await browserServer.close();
  }
}

const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                                 path.join(top, 'build-web'), '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
const base = await new Promise(resolve => server.stdout.on('data', c => {
  const m = /port (\d+)/.exec(String(c));
  if (m) resolve(`http://127.0.0.1:${m[1]}/`);
}));
const page = {}, peer = {};
try {
  console.log('The web page (headless chromium, the whole browser):');
  await withBrowser(base + 'index.html', async (p, pid) => {
    await p.click('#screen');  // a click, as a person starts: the page may sound from now on
    await sleep(1000);
    page.paused = await measure('paused, nothing typed:', pid);
    await waitsReport(p, 'paused');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Enter');
    await sleep(1000);
    page.menu = await measure('File menu open:', pid);
    await p.keyboard.press('Escape');
    await p.keyboard.press('Escape');
    await p.keyboard.press('Space');
    await sleep(1000);
    const counted = await countWork(p);
    page.playing = await measure('playing at level 1:', pid, async () => workText(page.work = await counted()));
    await waitsReport(p, 'playing');
    page.scale = await p.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 640);
  });
  if (existsSync(path.join(top, 'build-web/bench/web_idle.html'))) {
    console.log('The least Emscripten page, asleep until an event:');
    peer.paused = await withBrowser(base + 'bench/web_idle.html', (p, pid) => measure('waiting:', pid));
  }
  if (existsSync(path.join(top, 'build-web/bench/web_frames.html'))) {
    console.log('The least page that shows and plays the same:');
    const w = page.work, query = `scale=${page.scale}&puts=${w.puts}&pixels=${w.pixels}` +
                                 `&sounds=${w.sounds}&soundMs=${w.soundMs}&seconds=${seconds}`;
    peer.playing = await withBrowser(base + 'bench/web_frames.html?' + query, async (p, pid) => {
      await p.click('#screen');
      await sleep(1000);
      const before = await p.evaluate(() => window.counted());
      return measure('playing the same:', pid, async () => {
        const c = await p.evaluate(() => window.counted());
        return `: ${c.frames - before.frames} puts, ${c.played - before.played} sounds`;
      });
    });
  }
} finally {
  server.kill();
}

const desktop = path.join(top, 'build/tumblox');
let window = null;
if (existsSync(desktop)) {
  console.log('The desktop window (bench/idle_cost.sh):');
  const text = execFileSync('sh', [path.join(top, 'bench/idle_cost.sh'), desktop]).toString().trimEnd();
  console.log(text);
  const share = label => Number(new RegExp(label + '\\s+([\\d.]+) %').exec(text)?.[1]);
  window = { paused: share('paused, nothing typed:'), menu: share('File menu open:'), playing: share('playing at level 1:') };
}

console.log('Goals:');
const goal = (what, ok) => console.log(`${what.padEnd(44)} ${ok ? 'met' : 'NOT met'}`);
goal('paused at most 1.0 % of a core', page.paused <= 1.0);
goal('playing at most 2.0 % of a core', page.playing <= 2.0);
if (window)
  for (const state of ['paused', 'menu', 'playing'])
    goal(`${state}: at most 3 x the window's ${window[state].toFixed(2)} %`, page[state] <= 3 * window[state]);
console.log('Beside the least pages (report only):');
for (const state of ['paused', 'playing'])
  if (peer[state] > 0) console.log(`${(state + ': the page / its least page').padEnd(44)} ${(page[state] / peer[state]).toFixed(2)} x`);
