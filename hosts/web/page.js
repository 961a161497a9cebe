// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program (index.html): the picture laid out crisp at
// any screen scaling with room for the touch screen's buttons (touch.js),
// the file panel, the
// messages before the start and the closing page; then it starts tumblox.js
// with the Module callbacks the host (host.js) calls.
(function () {
'use strict';

const stage = document.getElementById('stage');
const screen = document.getElementById('screen');
const pad = document.getElementById('pad');
const filesPanel = document.getElementById('files');
const pictureWidth = 640, pictureHeight = 480;

// ---- Layout -------------------------------------------------------------
// Everything is reckoned in device pixels. "Pixel-exact" gives each picture
// pixel the same whole number of them at 125 % or 150 % as at 100 %; "Fit"
// keeps that only where it fills nearly all the room, and otherwise scales
// the picture to the room, never below one device pixel per picture pixel
// (the 8 by 8 letters would lose their rows).
const panelWidthCss = 210;      // the file panel beside the picture
const padHeightCss = 150;       // the touch buttons below the picture (upright screen)
const padWidthCss = 220;        // the touch buttons beside it (sideways screen)
const openPanelBelowCss = 112;  // room below that the file panel opens into
const wholeShare = 0.9;         // Fit keeps a whole scale that fills this much of the room
let panelPlace = '';
// The picture's place and size in device pixels; fit: scaled to the room.
const view = { fit: true, dpr: 1, x: 0, y: 0, w: pictureWidth, h: pictureHeight };

// Places an element at device pixel x, y with w by h of them.
function place(element, x, y, w, h, dpr) {
  const css = v => v / dpr + 'px';
  element.style.left = css(x);
  element.style.top = css(y);
  element.style.width = css(w);
  element.style.height = css(h);
}

// The picture's offsets and the canvas's size are taken in steps of this
// many device pixels, each a whole number of CSS pixels where one is near
// (the browser shows a canvas at 34.5 CSS pixels a device pixel off, at 2
// device pixels each), else of layout units: a canvas between two is
// resampled (at 1.25, steps of 5 device pixels, 4 CSS pixels).
function offsetStep(dpr) {
  const whole = v => Math.abs(v - Math.round(v)) < 1e-4;
  for (let k = 1; k < 64; ++k) if (whole(k / dpr)) return k;
  for (let k = 1; k < 64; ++k) if (whole(k * 64 / dpr)) return k;
  return 1;
}

// Device pixels per picture pixel in an area of width by height of them:
// the largest whole number, never below one; on Fit the exact fit where
// that whole number leaves much of the area empty.
function pictureScale(width, height, fit) {
  const exact = Math.min(width / pictureWidth, height / pictureHeight);
  const whole = Math.max(1, Math.floor(exact));
  return fit && whole < wholeShare * exact ? exact : whole;
}

function layout() {
  const dpr = window.devicePixelRatio || 1;
  const width = Math.floor(document.documentElement.clientWidth * dpr);
  const height = Math.floor(window.innerHeight * dpr);
  const touch = document.body.classList.contains('touch');
  const padBelow = touch && width <= height ? Math.round(padHeightCss * dpr) : 0;
  const padBeside = touch && width > height ? Math.round(padWidthCss * dpr) : 0;
  const scale = pictureScale(width - padBeside, height - padBelow, view.fit);
  const w = Math.floor(pictureWidth * scale + 1e-9), h = Math.floor(pictureHeight * scale + 1e-9);
  const panel = Math.round(panelWidthCss * dpr);
  const beside = width - padBeside - w >= panel;
  const areaWidth = width - padBeside - (beside ? panel : 0);
  const step = offsetStep(dpr);
  const centred = free => Math.max(0, Math.floor(free / 2 / step) * step);
  const x = centred(areaWidth - w);
  const y = beside ? centred(height - padBelow - h) : 0;

  // The canvas spans whole steps, so that the browser shows its pixels as
  // they are, black beyond the picture.
  const stepped = v => Math.ceil(v / step) * step;
  const shownW = stepped(w), shownH = stepped(h);
  place(stage, x, y, shownW, shownH, dpr);
  place(screen, 0, 0, shownW, shownH, dpr);
  Object.assign(view, { dpr, x, y, w, h });
  sizeCanvas(shownW, shownH);
  if (padBelow) place(pad, 0, y + shownH, Math.max(areaWidth, shownW), padBelow, dpr);
  if (padBeside) place(pad, Math.max(areaWidth, x + shownW), y, padBeside, h, dpr);
  const used = y + shownH + padBelow;
  document.getElementById('page').style.minWidth = (x + shownW) / dpr + 'px';

  filesPanel.classList.toggle('beside', beside);
  filesPanel.removeAttribute('style');
  if (beside) place(filesPanel, width - panel, 0, panel, height, dpr);
  else filesPanel.style.marginTop = used / dpr + 'px';
  // Folded away where it would push the picture off the screen; the person's
  // own opening or closing holds until the layout changes.
  const where = beside ? 'beside' : 'below';
  if (where !== panelPlace) {
    filesPanel.open = beside || (height - used) / dpr >= openPanelBelowCss;
    panelPlace = where;
  }
}

// Moving the window to another screen or zooming changes the device pixel
// ratio, which not every browser reports as a resize.
function watchScale() {
  const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener('change', () => { layout(); watchScale(); }, { once: true });
}

function useTouch() {
  if (document.body.classList.contains('touch')) return;
  document.body.classList.add('touch');
  layout();
}

// ---- The picture on the screen ------------------------------------------
// The canvas holds one pixel for each device pixel it covers, on a box of a
// whole number of layout units (1/64 CSS pixel), so the browser shows it as
// it is drawn: 640 device pixels at 3 a CSS pixel would be 213.33 CSS
// pixels, kept as 213.328, and the browser resamples the canvas to that,
// with a column lost. The program's 640 x 480 picture (screen.js keeps it) is
// drawn onto it, only the part that changed: a whole scale pixel by pixel;
// any other scale first to the next whole one, pixel by pixel, and then
// smoothly down to the exact size, so that edges blur by one device pixel
// at most.
let screenContext = null;
let prescaled = null, prescale = 0;

function pictureSource() {
  return window.Module && Module.host && Module.host.pictureSource ? Module.host.pictureSource() : null;
}

function sizeCanvas(w, h) {
  if (screen.width === w && screen.height === h) return;
  screen.width = w;
  screen.height = h;
  const source = pictureSource();
  if (source) drawPicture(source, 0, 0, pictureWidth, pictureHeight);
}

function prescaledCanvas(k, source) {
  if (prescale !== k) {
    prescale = k;
    prescaled = document.createElement('canvas');
    prescaled.width = pictureWidth * k;
    prescaled.height = pictureHeight * k;
    const c = prescaled.getContext('2d', { alpha: false });
    c.imageSmoothingEnabled = false;
    c.drawImage(source, 0, 0, prescaled.width, prescaled.height);
  }
  return prescaled;
}

// Draws picture pixels x, y, w by h of source (640 x 480) onto the canvas.
function drawPicture(source, x, y, w, h) {
  if (!screenContext) screenContext = screen.getContext('2d', { alpha: false });
  const c = screenContext;
  const sx = view.w / pictureWidth, sy = view.h / pictureHeight;
  if (sx === sy && Number.isInteger(sx)) {
    c.imageSmoothingEnabled = false;
    c.drawImage(source, x, y, w, h, x * sx, y * sx, w * sx, h * sx);
    return;
  }
  const k = Math.max(1, Math.ceil(Math.max(sx, sy) - 1e-9));
  const big = k === 1 ? source : prescaledCanvas(k, source);
  if (k > 1) {
    const p = big.getContext('2d');
    p.imageSmoothingEnabled = false;
    p.drawImage(source, x, y, w, h, x * k, y * k, w * k, h * k);
  }
  // The changed part and a picture pixel around it, which the smoothing
  // reaches into, on whole device pixels: no seam at its edges.
  const x1 = Math.max(0, Math.floor((x - 1) * sx)), x2 = Math.min(view.w, Math.ceil((x + w + 1) * sx));
  const y1 = Math.max(0, Math.floor((y - 1) * sy)), y2 = Math.min(view.h, Math.ceil((y + h + 1) * sy));
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'low';
  c.drawImage(big, x1 * k / sx, y1 * k / sy, (x2 - x1) * k / sx, (y2 - y1) * k / sy, x1, y1, x2 - x1, y2 - y1);
}

// ---- The picture controls -----------------------------------------------
// "Fit" or "Pixel-exact", kept for the next visit as the controller switch is.
const pictureKey = 'tumblox picture';

function storedFit() {
  try {
    return localStorage.getItem(pictureKey) !== 'pixel-exact';
  } catch (e) {
    return true;  // no storage: Fit until switched
  }
}

function choosePicture(fit) {
  view.fit = fit;
  try {
    localStorage.setItem(pictureKey, fit ? 'fit' : 'pixel-exact');
  } catch (e) {
    // kept for this visit only
  }
  layout();
}

view.fit = storedFit();
document.getElementById(view.fit ? 'fit' : 'pixel-exact').checked = true;
for (const id of ['fit', 'pixel-exact'])
  document.getElementById(id).addEventListener('change', e => { if (e.target.checked) choosePicture(id === 'fit'); });

// Full screen takes Esc from the browser where it can (Esc is the game's
// menu key; held down it still leaves full screen).
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
}

document.getElementById('fullscreen').addEventListener('click', () => {
  toggleFullscreen();
  screen.focus({ preventScroll: true });
});
document.addEventListener('fullscreenchange', () => {
  const lock = navigator.keyboard && navigator.keyboard.lock;
  if (!lock) return;
  if (document.fullscreenElement) navigator.keyboard.lock(['Escape']).catch(() => {});
  else navigator.keyboard.unlock();
});
if (!document.documentElement.requestFullscreen) document.getElementById('fullscreen').hidden = true;

window.addEventListener('resize', layout);
watchScale();
if (matchMedia('(pointer: coarse)').matches) document.body.classList.add('touch');
window.addEventListener('pointerdown', e => { if (e.pointerType === 'touch') useTouch(); }, true);
layout();

// ---- Messages -----------------------------------------------------------
function showProblem(text) {
  document.getElementById('loading').hidden = true;
  const problem = document.getElementById('problem');
  problem.textContent = text;
  problem.hidden = false;
  filesPanel.classList.add('shown');
}

let pictureUp = false, startProblem = false;

function pictureShown() {
  pictureUp = true;
  showKeyboardOwner();
  document.getElementById('loading').hidden = true;
  keepOffline();
}

// Whatever fails before the first picture stops the start: the page says
// what, rather than "Loading…" for good. The first failure is told; those
// after it mostly follow from it.
function startFailed(why) {
  if (pictureUp || startProblem) return;
  startProblem = true;
  const step = window.Module && Module.host ? Module.host.startStep() : 'loading the program (tumblox.js)';
  showProblem(`Tumblox could not start: ${step} failed (${why}). Reloading the page may help.`);
}

// An exception as its message names it; the file system's carry a number.
function described(e) {
  if (e && typeof e.errno === 'number') return 'file system error ' + e.errno;
  if (e instanceof Error) return e.name + ': ' + e.message;
  return String(e);
}

window.addEventListener('error', e => startFailed(described(e.error ?? e.message)));
window.addEventListener('unhandledrejection', e => startFailed(described(e.reason)));

// A page once loaded starts again without the network. Registered only once
// the program runs, so that a new build the service worker fetches meanwhile
// never hands this page a tumblox.wasm of another build than its tumblox.js.
function keepOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch(e => console.warn('Tumblox: no offline copy', e));
}

// ---- The file panel -----------------------------------------------------
let folderOpen = false;
let lastFiles = [];

function download(name) {
  const bytes = Module.host.readFile(name);
  if (!bytes) return;
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function showFiles(files) {
  lastFiles = files;
  filesPanel.classList.add('shown');
  if (!folderOpen) {
    folderOpen = true;
    document.getElementById('upload').disabled = false;
  }
  const list = document.getElementById('file-list');
  list.replaceChildren();
  for (const f of files) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = '#';
    link.textContent = f.name;
    link.dataset.name = f.name;
    link.addEventListener('click', e => {
      e.preventDefault();
      download(f.name);
    });
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = f.size;
    item.append(link, size);
    if (f.name.endsWith('.tbr')) item.append(replayButton(f.name));
    list.append(item);
  }
}

// A recorded run (tumblox --record) is played back by the page started
// again on it; the page going away ends the game under way as closing it does.
function replayButton(name) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'replay';
  button.textContent = 'Replay';
  button.title = `Watch the run recorded in ${name}`;
  button.addEventListener('click', () => {
    const query = new URLSearchParams(location.search);
    query.set('replay', name);
    location.search = query.toString();
  });
  return button;
}

// A browser that saves a second download of a name adds a number to it
// ("tumblox (1).sav", "tumblox(1).sav"); the game knows the file by its own name.
function ownName(name) {
  return name.replace(/ ?\(\d+\)(?=(\.[^.()]*)?$)/, '');
}

async function addFile(file) {
  const note = document.getElementById('upload-note');
  const name = ownName(file.name);
  const as = name === file.name ? '' : ' as ' + name;
  if (lastFiles.some(f => f.name === name) &&
      !confirm(`The game's folder has a ${name} already. Replace it with ${file.name}?`)) {
    note.textContent = `${file.name} was not added: ${name} is kept as it was.`;
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  note.textContent = Module.host.addFile(name, bytes)
    ? `Added ${file.name}${as}.`
    : `${file.name} was not added: a file name of letters, digits, "." "_" "-" is needed.`;
}

document.getElementById('upload').addEventListener('change', e => {
  const file = e.target.files[0];
  e.target.value = '';
  if (file) addFile(file);
});

// The folder in this browser's storage: what did not load, what was not stored.
const folderNotes = { load: '', store: '' };
function showFolderNote(kind, text) {
  folderNotes[kind] = text;
  document.getElementById('folder-note').textContent = [folderNotes.load, folderNotes.store].filter(t => t).join(' ');
}

// ---- The keyboard -------------------------------------------------------
// While the program runs and the picture does not have the keyboard, the
// picture says so; a click or a tap on it gives the keyboard back.
const clickToPlay = document.getElementById('click-to-play');
let programEnded = false;

function showKeyboardOwner() {
  clickToPlay.hidden = !pictureUp || programEnded || document.activeElement === screen;
}

document.addEventListener('focusin', showKeyboardOwner);
document.addEventListener('focusout', () => setTimeout(showKeyboardOwner, 0));
clickToPlay.addEventListener('pointerdown', e => {
  e.preventDefault();  // the click is the keyboard's, not the game's
  screen.focus({ preventScroll: true });
  showKeyboardOwner();
});

// ---- The game controller switch ---------------------------------------
// Off until the player turns it on, and kept for the next visit: a browser
// that a page listens to for controllers keeps looking for them.
const padsSwitch = document.getElementById('pads');
const padsKey = 'tumblox game controller';

function storedPadsSwitch() {
  try {
    return localStorage.getItem(padsKey) === 'on';
  } catch (e) {
    return false;  // no storage: off until switched on
  }
}

padsSwitch.checked = storedPadsSwitch();
padsSwitch.addEventListener('change', () => {
  try {
    localStorage.setItem(padsKey, padsSwitch.checked ? 'on' : 'off');
  } catch (e) {
    // kept for this visit only
  }
  if (Module.host) Module.host.usePads(padsSwitch.checked);
  else Module.padsWanted = padsSwitch.checked;
});

// ---- The end --------------------------------------------------------------
document.getElementById('restart').addEventListener('click', () => location.reload());

function showClosing(code, lines) {
  programEnded = true;
  clickToPlay.hidden = true;
  document.getElementById('closing-text').textContent = lines.join('\n');
  document.getElementById('closing').hidden = false;
  screen.hidden = true;
  pad.hidden = true;
  filesPanel.open = true;  // the photos and the saved game are still to be had
  document.getElementById('restart').focus();
}

// ---- The start ------------------------------------------------------------
window.Module = {
  padsWanted: padsSwitch.checked,
  drawPicture: drawPicture,
  pictureSize: () => [view.w, view.h],
  onFiles: showFiles,
  onFolderNote: showFolderNote,
  onFirstPicture: pictureShown,
  onStartFailed: startFailed,
  onClose: showClosing,
  onAbort: what => {
    programEnded = true;
    clickToPlay.hidden = true;
    if (!pictureUp) return startFailed(described(what));
    showProblem('Tumblox stopped: ' + described(what) +
                '. Reload the page to start again; the files in the folder are kept.');
  },
};

function start() {
  if (location.protocol === 'file:') {
    showProblem('Tumblox cannot start from a file on the disk: the browser lets such a page load no ' +
                'program. Serve this folder with a web server (for example "python3 -m http.server" ' +
                'in it) and open the page at http://127.0.0.1:8000/.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    showProblem('Tumblox cannot start in this browser: it has no WebAssembly, or it is switched off.');
    return;
  }
  const program = document.createElement('script');
  program.src = 'tumblox.js';
  program.onerror = () => showProblem('Tumblox could not be loaded (tumblox.js). ' +
                                      'Check the connection and reload the page.');
  document.body.append(program);
}

start();
})();
