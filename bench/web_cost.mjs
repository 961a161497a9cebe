// SPDX-License-Identifier: GPL-2.0-or-later
// What the web page costs the processor while nobody types: paused, with the
// File menu open, and while a game runs at level 1 (its pieces land with a
// sound), as the share of one core that the whole browser took over 10
// seconds: the browser process and every process below it (the page's
// renderer, the audio and GPU processes), from /proc, in headless chromium.
// Beside it the same browser with the least page that keeps the game's
// clock (build-web/bench/web_idle.html, sleeping to each tick), and the
// desktop window's figures from bench/idle_cost.sh in the same run.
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
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const seconds = 10;

function stat(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) };
  } catch {
    return null;
  }
}

// CPU ticks of the browser process and all its descendants.
function browserTicks(browserPid) {
  let total = 0;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    for (let p = Number(name), s; p > 1 && (s = stat(p)); p = s.ppid)
      if (p === browserPid) { total += stat(Number(name))?.ticks ?? 0; break; }
  }
  return total;
}

async function measure(what, browserPid) {
  const before = browserTicks(browserPid);
  await sleep(seconds * 1000);
  const share = (browserTicks(browserPid) - before) / hz / seconds * 100;
  console.log(`${what.padEnd(28)} ${share.toFixed(2).padStart(5)} % of one core`);
  return share;
}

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

// Runs fn with a fresh headless browser showing the page at address.
async function withBrowser(address, fn) {
  const browserServer = await chromium.launchServer({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const browser = await chromium.connect(browserServer.wsEndpoint());
  try {
    const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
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
const page = {};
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
    page.playing = await measure('playing at level 1:', pid);
    await waitsReport(p, 'playing');
  });
  if (existsSync(path.join(top, 'build-web/bench/web_idle.html'))) {
    console.log('The least Emscripten page, sleeping to each tick:');
    await withBrowser(base + 'bench/web_idle.html', (p, pid) => measure('waiting:', pid));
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
