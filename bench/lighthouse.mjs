// SPDX-License-Identifier: GPL-2.0-or-later
// Lighthouse's mobile preset (a mid-range phone on a slow 4G line, as
// Lighthouse simulates it) on the web page served as ./web.sh serves it,
// gzip included, in Debian's chromium: the four scores and the layout shift,
// each beside its goal. Run by bench/lighthouse.sh, which installs Lighthouse
// from bench/lighthouse/package-lock.json.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'bench/lighthouse/package.json'));
const { default: lighthouse } = await import(require.resolve('lighthouse'));
const chromeLauncher = await import(require.resolve('chrome-launcher'));

function serve(folder) {
  const server = spawn('python3', ['-u', path.join(root, 'tools/serve.py'), folder, '0'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.on('exit', code => reject(new Error('tools/serve.py ended with ' + code)));
    server.stdout.on('data', chunk => {
      const m = /port (\d+)/.exec(String(chunk));
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
    });
  });
}

const { server, url } = await serve(path.join(root, 'build-web'));
const chrome = await chromeLauncher.launch({ chromePath: '/usr/bin/chromium',
                                              chromeFlags: ['--headless=new', '--no-sandbox'] });
let report;
try {
  const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error' });
  report = result.lhr;
} finally {
  await chrome.kill();
  server.kill();
}

const goals = { performance: 95, accessibility: 100, 'best-practices': 100 };
let missed = 0;
const row = (figure, ours, goal, met) => {
  if (met === false) ++missed;
  console.log(figure.padEnd(34) + String(ours).padEnd(10) + goal.padEnd(10) + (met === undefined ? '' : met ? 'met' : 'MISSED'));
};
console.log(`Lighthouse ${report.lighthouseVersion}, ${report.configSettings.formFactor} preset, on ${url}`);
for (const [id, category] of Object.entries(report.categories)) {
  const score = Math.round(category.score * 100);
  const goal = goals[id];
  row(category.title, score, goal === undefined ? '' : '>= ' + goal, goal === undefined ? undefined : score >= goal);
}
const audit = id => report.audits[id];
row('Cumulative layout shift', audit('cumulative-layout-shift').numericValue.toFixed(3), '0', audit('cumulative-layout-shift').numericValue === 0);
for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'speed-index'])
  row(audit(id).title, audit(id).displayValue, '');
for (const [id, category] of Object.entries(report.categories))
  for (const ref of category.auditRefs) {
    const a = audit(ref.id);
    if (ref.weight > 0 && a.score !== null && a.score < 1)
      console.log(`  below full marks in ${id}: ${ref.id} (${a.score}${a.displayValue ? ', ' + a.displayValue : ''})`);
  }
process.exitCode = missed ? 1 : 0;
