// SPDX-License-Identifier: GPL-2.0-or-later
// The page as the program's screen and desk, one of the web host's parts
// (host.js binds them into Module.host): the canvas the picture goes to,
// the pointer, the page's own keys and controller switch, and the clock.
// The page (page.js) sets Module.drawPicture, Module.pictureSize,
// Module.onFirstPicture, Module.onKeyUse and Module.padsWanted.
function tumbloxScreen(parts) {
  const state = parts.life.state;
  // The program's picture, 640 x 480, in source; the page draws it onto the
  // canvas at its own scale (Module.drawPicture), or else it goes on as it is.
  let canvas = null, context = null, picture = null, source = null, sourceContext = null;
  let mouseUsed = false;
  for (const type of ['pointermove', 'pointerdown'])
    window.addEventListener(type, e => { if (e.pointerType === 'mouse') mouseUsed = true; }, true);

  // The local time at the page's start (performance.now() 0), in microseconds.
  function localStartUs() {
    const now = new Date();
    return (now.getTime() - now.getTimezoneOffset() * 60000 - performance.now()) * 1000;
  }

  // ?clock=2026-03-05T10:00:00.030 starts a test clock at that local time.
  function testClockUs() {
    const given = new URLSearchParams(location.search).get('clock');
    const ms = given ? Date.parse(given + 'Z') : NaN;
    return isNaN(ms) ? -1 : ms * 1000;
  }

  // The picture takes the keyboard at the start and whenever it is
  // clicked; elsewhere on the page keys are the page's.
  function openCanvas() {
    canvas = document.getElementById('screen');
    context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
    if (!context) return false;
    source = document.createElement('canvas');
    source.width = 640;
    source.height = 480;
    sourceContext = source.getContext('2d', { alpha: false });
    picture = sourceContext.createImageData(640, 480);
    canvas.addEventListener('contextmenu', e => e.preventDefault());
    canvas.tabIndex = 0;
    canvas.addEventListener('pointerdown', () => canvas.focus());
    canvas.focus();
    return true;
  }

  function putPicture(rgba, x, y, w, h) {
    for (let row = y; row < y + h; ++row) {
      const at = (row * 640 + x) * 4;
      picture.data.set(HEAPU8.subarray(rgba + at, rgba + at + w * 4), at);
    }
    sourceContext.putImageData(picture, 0, 0, x, y, w, h);
    if (Module.drawPicture) Module.drawPicture(source, x, y, w, h);
    else context.drawImage(source, x, y, w, h, x, y, w, h);
    if (!state.shown) {
      state.shown = true;
      if (Module.onFirstPicture) Module.onFirstPicture();
    }
  }

  function pictureSource() {
    return source;
  }

  // Reckoned in device pixels from the canvas's corner, which the page lays
  // on a whole one, over the picture's size in them (Module.pictureSize,
  // or else the canvas's), so every picture pixel gets exactly its own.
  function toScreen(clientX, clientY) {
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const size = Module.pictureSize ? Module.pictureSize() : [r.width * dpr, r.height * dpr];
    const at = (client, start, device, n) => {
      const p = Math.floor((client * dpr - Math.round(start * dpr)) * n / Math.round(device) + 1e-6);
      return Math.min(n - 1, Math.max(0, p));
    };
    return at(clientX, r.left, size[0], 640) << 16 | at(clientY, r.top, size[1], 480);
  }

  // The page's "Game controller" switch (Module.padsWanted): while a page
  // listens for controllers the browser looks for them many times a
  // second, so the program listens only while it is on.
  function padsWanted() {
    return Module.padsWanted === true;
  }

  // A mouse has been used on the page (not a finger or a pen): the
  // picture shows the pointer from then on.
  function mouseSeen() {
    return mouseUsed;
  }

  // What the program reads the keys for: 0 commands, 1 typing into a
  // text field, 2 the text editor (Module.onKeyUse tells the page).
  function keyUse(use) {
    if (Module.onKeyUse) Module.onKeyUse(use);
  }

  function usePads(on) {
    Module.padsWanted = on;
    if (state.running && state.endCode < 0 && Module._tumblox_use_pads) Module._tumblox_use_pads(on ? 1 : 0);
  }

  // A key of the page's own controls (the touch screen's buttons, the
  // phone's keyboard), sent as the keyboard sends it: type 'keydown' or
  // 'keyup', the DOM code and key, and shiftKey, ctrlKey, altKey, repeat
  // if given. Answers whether the program took it from the browser.
  function sendKey(type, code, key, mods) {
    const init = Object.assign({ code: code, key: key, bubbles: true, cancelable: true }, mods);
    return !(canvas || window).dispatchEvent(new KeyboardEvent(type, init));
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }

  return {
    localStartUs: localStartUs,
    testClockUs: testClockUs,
    openCanvas: openCanvas,
    putPicture: putPicture,
    pictureSource: pictureSource,
    toScreen: toScreen,
    padsWanted: padsWanted,
    mouseSeen: mouseSeen,
    keyUse: keyUse,
    usePads: usePads,
    sendKey: sendKey,
    toggleFullscreen: toggleFullscreen,
  };
}
