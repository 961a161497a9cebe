// SPDX-License-Identifier: GPL-2.0-or-later
// The page's picture read back in a browser test: the canvas as RGB bytes,
// compared region by region.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';

export const W = 640, H = 480;

// The program's picture as RGB bytes, picture pixel by picture pixel: the
// 640 x 480 canvas the page draws the screen's from at its own scale.
export async function canvas(page) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const c = Module.host.pictureSource();
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  }), 'base64');
  const rgb = Buffer.alloc(W * H * 3);
  for (let i = 0, o = 0; i < rgba.length; i += 4) {
    rgb[o++] = rgba[i]; rgb[o++] = rgba[i + 1]; rgb[o++] = rgba[i + 2];
  }
  return rgb;
}

// Pixels of the screen rectangle that differ between two pictures.
export function changed(a, b, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
  let n = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x) {
      const i = (y * W + x) * 3;
      n += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2];
    }
  return n;
}

export const sleep = ms => new Promise(r => setTimeout(r, ms));

// Waits until the canvas stays the same for a moment and answers it.
export async function settled(page, quiet = 400, limit = 15000) {
  let last = await canvas(page);
  for (const end = Date.now() + limit; Date.now() < end;) {
    await sleep(quiet);
    const now = await canvas(page);
    if (changed(now, last) === 0) return now;
    last = now;
  }
  assert.fail('the canvas kept changing');
}

// A PNG screenshot as { width, height, rgb } (netpbm reads it), by way of a
// file in the folder scratch.
export function screenshotPixels(png, scratch) {
  const file = path.join(scratch, 'shot.png');
  writeFileSync(file, png);
  const ppm = execFileSync('pngtopnm', [file], { maxBuffer: 1 << 28 });
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 40).toString('latin1'));
  return { width: +header[1], height: +header[2], rgb: ppm.subarray(header[0].length) };
}

// Device pixels of a screenshot unlike the picture pixel they show, with
// the picture's origin at device pixel x0, y0 and n device pixels per
// picture pixel: 0 where every picture pixel is n by n device pixels of its colour.
export function wrongPixels(shot, picture, x0, y0, n) {
  let wrong = 0;
  for (let dy = 0; dy < H * n; ++dy)
    for (let dx = 0; dx < W * n; ++dx) {
      const s = ((y0 + dy) * shot.width + x0 + dx) * 3;
      const p = (Math.floor(dy / n) * W + Math.floor(dx / n)) * 3;
      wrong += shot.rgb[s] !== picture[p] || shot.rgb[s + 1] !== picture[p + 1] || shot.rgb[s + 2] !== picture[p + 2];
    }
  return wrong;
}

// The picture pixels of colour rgb in a rectangle of pic (RGB bytes).
export function countColour(pic, rgb, x1 = 0, y1 = 0, x2 = W - 1, y2 = H - 1) {
  let n = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x) {
      const i = (y * W + x) * 3;
      n += pic[i] === rgb[0] && pic[i + 1] === rgb[1] && pic[i + 2] === rgb[2];
    }
  return n;
}
