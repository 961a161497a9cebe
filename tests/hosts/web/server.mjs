// SPDX-License-Identifier: GPL-2.0-or-later
// The page's files served as ./web.sh serves them (tools/serve.py: the gzip
// copies to a browser that takes them), on a free port of 127.0.0.1,
// Debian's chromium, and a file of a page's folder; shared by the page's tests.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
export const web = path.join(root, 'build-web');

// The server of build-web/ and its address: { server, base }.
export function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', path.join(root, 'tools/serve.py'), web, '0'],
                         { stdio: ['ignore', 'pipe', 'ignore'] });
    server.on('error', reject);
    server.on('exit', code => reject(new Error(`tools/serve.py ended with ${code} before it served`)));
    server.stdout.on('data', chunk => {
      const m = /port (\d+)/.exec(String(chunk));
      if (m) resolve({ server, base: `http://127.0.0.1:${m[1]}/` });
    });
  });
}

// Ends a server and waits until it has gone, its port with it.
export function stopServer(server) {
  if (server.exitCode !== null || server.signalCode !== null) return Promise.resolve();
  return new Promise(resolve => {
    server.on('exit', resolve);
    server.kill();
  });
}

export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
}

// A file of the game's folder in page as text, or null where it has none.
export function folderText(page, name) {
  return page.evaluate(n => {
    try {
      return new TextDecoder('latin1').decode(Module.host.readFile(n));
    } catch (e) {
      return null;  // no such file
    }
  }, name);
}
