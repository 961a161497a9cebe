// What the web page costs the processor while nobody types: paused, with the
// File menu open, and while a game runs at level 1, as the share of one core
// that the browser's renderer processes took over 10 seconds (from /proc),
// in headless chromium. The desktop window's figures follow, from
// bench/idle_cost.sh. Report only.
// Usage: node bench/web_cost.mjs   (after ./web.sh or ./test.sh built build-web/)
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const top = path.resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
const sleep = ms => new Promise(r => setTimeout(r, ms));
const hz = Number(execFileSync('getconf', ['CLK_TCK']).toString());

function stat(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) };
  } catch {
    return null;
  }
}

// CPU ticks of the renderer processes below the browser process.
function rendererTicks(browserPid) {
  let total = 0;
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let cmd;
    try { cmd = readFileSync(`/proc/${name}/cmdline`, 'utf8'); } catch { continue; }
    if (!cmd.includes('--type=renderer')) continue;
    for (let p = Number(name), s; p > 1 && (s = stat(p)); p = s.ppid)
      if (p === browserPid) { total += stat(Number(name)).ticks; break; }
  }
  return total;
}

async function measure(what, browserPid) {
  const before = rendererTicks(browserPid);
  await sleep(10000);
  const share = (rendererTicks(browserPid) - before) / hz / 10 * 100;
  console.log(`${what.padEnd(28)} ${share.toFixed(2).padStart(5)} % of one core`);
}

const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory',
                                 path.join(top, 'build-web'), '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
const base = await new Promise(resolve => server.stdout.on('data', c => {
  const m = /port (\d+)/.exec(String(c));
  if (m) resolve(`http://127.0.0.1:${m[1]}/`);
}));
const browserServer = await chromium.launchServer({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const browser = await chromium.connect(browserServer.wsEndpoint());
try {
  const pid = browserServer.process().pid;
  const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
  await page.goto(base + 'index.html');
  await sleep(3000);
  console.log('The web page (headless chromium, renderer processes):');
  await measure('paused, nothing typed:', pid);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  await sleep(1000);
  await measure('File menu open:', pid);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Space');
  await sleep(1000);
  await measure('playing at level 1:', pid);
} finally {
  await browser.close();
  await browserServer.close();
  server.kill();
}

const desktop = path.join(top, 'build/tumblox');
if (existsSync(desktop)) {
  console.log('The desktop window (bench/idle_cost.sh):');
  console.log(execFileSync('sh', [path.join(top, 'bench/idle_cost.sh'), desktop]).toString().trimEnd());
}
