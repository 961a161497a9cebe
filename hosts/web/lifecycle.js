// SPDX-License-Identifier: GPL-2.0-or-later
// The program's life in the page, one of the web host's parts (host.js binds
// them into Module.host): its start, the waits that yield to the browser,
// the ends a closing, hidden or second tab brings, and its close.
function tumbloxLifecycle(parts) {
  // Ends from outside, as the program's exit codes name them (128 + signal).
  const closedTab = 129, takenOver = 143;
  const state = {
    running: false,  // the program has started and not yet ended
    closing: false,  // the program has reached its end
    endCode: -1,
    endNote: '',
    // What the start does until the first picture, named for a message.
    step: 'loading the program (tumblox.wasm)',
    shown: false,  // the first picture is on the canvas
  };
  const textScreen = [];

  // ---- Waits ----

  // The browser makes every timeout shorter than this last at least this
  // long once timeouts nest; a wait's last milliseconds pass through
  // messages instead, which come without delay.
  const clampMs = 4;
  let resume = null, timer = null, deadline = 0;
  const channel = new MessageChannel();
  let waits = 0, woken = false;  // messages name their wait, so a late one ends no other
  let wokenBetween = false;
  channel.port1.onmessage = e => {
    if (e.data === waits) untilDeadline();
  };
  const onTimer = () => {
    timer = null;
    untilDeadline();
  };

  // Ends the wait: timedOut when its time ran out rather than an event ended it.
  function finish(timedOut) {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const r = resume;
    resume = null;
    if (r) r(timedOut);
  }

  // Carries the wait on to its deadline with one timer, rounded up so that it
  // never ends early, and messages for what is left under the clamp.
  function untilDeadline() {
    if (!resume) return;
    if (woken) return finish(false);
    const left = deadline - performance.now();
    if (left <= 0) return finish(true);
    if (left > clampMs) timer = setTimeout(onTimer, Math.ceil(left));
    else channel.port2.postMessage(waits);
  }

  // An event the page handed on while the program ran ends its next
  // wait at once: that wait may be long.
  function wake() {
    if (!resume) wokenBetween = true;
    if (!resume || woken) return;
    woken = true;
    channel.port2.postMessage(waits);
  }

  // Resolves at the deadline, never before it and within about a
  // millisecond after it, or once the events already queued behind an
  // input event have been handled too. A wait of 0 only yields.
  function wait(timeoutMs) {
    ++waits;
    woken = state.endCode >= 0 || wokenBetween;
    wokenBetween = false;
    deadline = performance.now() + Math.max(0, timeoutMs);
    return new Promise(r => {
      resume = r;
      if (woken || timeoutMs > clampMs) untilDeadline();
      else channel.port2.postMessage(waits);
    });
  }

  // ---- Ends from outside ----

  // Asks the program to end at its next step, keeping what the player made,
  // as a signal ends it in the window; the wait it is in ends now, so a
  // closing page still runs the end in its last moments.
  function endFromOutside(code, line) {
    if (!state.running || state.endCode >= 0) return;
    state.endCode = code;
    state.endNote = line || '';
    woken = true;
    finish(false);
    parts.folder.answerSync();
  }

  function unsavedWork() {
    return state.running && state.endCode < 0 && Module._tumblox_unsaved_work && Module._tumblox_unsaved_work() !== 0;
  }

  window.addEventListener('beforeunload', e => {
    if (!unsavedWork()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // ---- The page goes out of sight ----

  // Hidden, frozen or closing, the tab may be discarded without a further
  // word: the program keeps what it would lose (the game in progress) at
  // once, from the middle of its wait, and the folder is stored. localStorage,
  // which writes at once, holds what IndexedDB may not finish.
  function putAway() {
    if (!state.running || state.endCode >= 0 || state.closing) return;
    if (Module._tumblox_put_away) Module._tumblox_put_away();
    parts.folder.save();
    parts.folder.keepUnstored();
    wake();
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') putAway();
  });
  document.addEventListener('freeze', putAway);
  window.addEventListener('pagehide', () => {
    putAway();
    endFromOutside(closedTab);
  });

  // ---- The start ----

  // main has returned to the page: it sleeps in its first wait, or it is
  // closing; otherwise it never ran or ended before it showed anything.
  function afterMain() {
    if (resume || state.closing || state.shown || !Module.onStartFailed) return;
    Module.onStartFailed('the program stopped before its first picture');
  }

  Module.preRun = [].concat(Module.preRun || [], () => parts.folder.open());
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    if (initialized) initialized();
    parts.folder.fill();
    state.step = 'starting the program';
  };
  Module.postRun = [].concat(Module.postRun || [], afterMain);
  Module.print = line => {
    textScreen.push(line);
    console.log(line);
  };

  // The end of the program: the folder saved and let go, the closing page shown.
  async function close(code) {
    state.running = false;
    state.closing = true;
    if (state.endNote) textScreen.push(state.endNote);
    const saved = parts.folder.save();
    if (code === closedTab) parts.folder.keepUnstored();
    parts.audio.close();
    await saved;
    parts.folder.release();
    if (Module.onClose) Module.onClose(code, textScreen.slice());
    await new Promise(() => {});
  }

  return {
    state: state,
    closedTab: closedTab,
    takenOver: takenOver,
    startStep() {
      return state.step;
    },
    wait: wait,
    wake: wake,
    // An end asked from outside, or -1.
    endRequest() {
      return state.endCode;
    },
    endFromOutside: endFromOutside,
    close: close,
  };
}
