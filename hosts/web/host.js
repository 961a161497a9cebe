// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the web host (Module.host), bound into tumblox.js with
// its parts, each bound in before it: screen.js (the canvas, the pointer,
// the page's keys, the clock), lifecycle.js (the start, the waits that yield
// to the browser, the ends a closing or a second tab brings, the close),
// folder.js (the working folder kept in IndexedDB and owned by one tab at a
// time) and audio.js (Web Audio). The page (page.js) sets Module.onFiles,
// Module.onFirstPicture, Module.onStartFailed and Module.onClose to show the
// file list, end its "Loading…", say why the program did not start and show
// the closing page.
Module.host = (function () {
  // The parts call each other through parts, once all are made.
  const parts = {};
  const life = (parts.life = tumbloxLifecycle(parts));
  const folder = (parts.folder = tumbloxFolder(parts));
  const audio = (parts.audio = tumbloxAudio());
  const screen = (parts.screen = tumbloxScreen(parts));

  return {
    startStep: life.startStep,
    localStartUs: screen.localStartUs,
    testClockUs: screen.testClockUs,
    openCanvas: screen.openCanvas,
    putPicture: screen.putPicture,
    pictureSource: screen.pictureSource,
    toScreen: screen.toScreen,
    wait: life.wait,
    wake: life.wake,
    endRequest: life.endRequest,
    padsWanted: screen.padsWanted,
    mouseSeen: screen.mouseSeen,
    keyUse: screen.keyUse,
    usePads: screen.usePads,
    sendKey: screen.sendKey,
    toggleFullscreen: screen.toggleFullscreen,
    openAudio: audio.openAudio,
    audioRate: audio.audioRate,
    queueAudio: audio.queueAudio,
    audioState: audio.audioState,
    audioHeard: audio.audioHeard,
    dropAudio: audio.dropAudio,
    audioPendingUs: audio.audioPendingUs,
    close: life.close,
    listFiles: folder.listFiles,
    readFile: folder.readFile,
    addFile: folder.addFile,
    saveFolder: folder.save,
  };
})();

// ?replay=NAME plays the recorded run NAME of the game's folder back, as
// "tumblox --replay NAME" does, and ?speed=N as fast (1 to 100): NAME is a
// plain name of the folder, never a path, or the page plays as usual.
(function () {
  if (typeof location !== 'object') return;
  const query = new URLSearchParams(location.search);
  const name = query.get('replay');
  if (name === null || !/^[A-Za-z0-9_][A-Za-z0-9._-]{0,63}$/.test(name)) return;
  const args = ['--replay', name];
  const speed = query.get('speed');
  if (speed !== null && /^[1-9][0-9]{0,2}$/.test(speed)) args.push('--speed', speed);
  Module.arguments = args;
})();
