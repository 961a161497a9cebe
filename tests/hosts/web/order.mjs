// SPDX-License-Identifier: GPL-2.0-or-later
// The order a file's browser tests run in. Each test sets up what it needs
// itself, so any order passes; TUMBLOX_TEST_ORDER shows that it does:
//   (unset) or written   as the file writes them
//   reverse              last first
//   shuffle              a shuffle by a seed of its own, printed
//   a number             the shuffle by that seed, to repeat one
//   list                 print each test's name on a line of its own, run none
// The tests are handed to node's runner together once the file has been
// read, so that the order can be chosen among all of them.
import { test as nodeTest } from 'node:test';
import path from 'node:path';

const queued = [];

// Registers a test as node:test's test does: test(name, [options,] fn).
export function test(...args) {
  if (queued.length === 0) queueMicrotask(() => runInOrder(queued.splice(0)));
  queued.push(args);
}

function runInOrder(tests) {
  const order = process.env.TUMBLOX_TEST_ORDER || 'written';
  if (order === 'list') {
    // Under node --test a list would pass for a run that ran nothing.
    if (process.env.NODE_TEST_CONTEXT) throw new Error('TUMBLOX_TEST_ORDER=list lists a file run by node itself, not by node --test');
    // Before the file's hooks start a server or a browser for no test.
    process.stdout.write(tests.map(([name]) => `${name}\n`).join(''), () => process.exit(0));
    return;
  }
  for (const args of arranged(tests, order)) nodeTest(...args);
}

function arranged(tests, order) {
  if (order === 'written') return tests;
  if (order === 'reverse') return tests.reverse();
  let seed;
  if (order === 'shuffle') seed = Math.floor(Math.random() * 2 ** 31);
  else if (/^[0-9]{1,9}$/.test(order)) seed = Number(order);
  else throw new Error(`TUMBLOX_TEST_ORDER is written, reverse, shuffle or a seed (a number), not '${order}'`);
  console.log(`order of ${path.basename(process.argv[1])}: shuffled by seed ${seed} (TUMBLOX_TEST_ORDER=${seed} repeats it)`);
  return shuffled(tests, seed);
}

// Fisher and Yates's shuffle, drawn from mulberry32: small, and the same
// order for the same seed on every machine.
function shuffled(items, seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
  for (let i = items.length - 1; i > 0; --i) {
    const j = Math.floor(next() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
  return items;
}
