// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the web host (Module.host), bound into tumblox.js: the
// canvas, the waits that yield to the browser, Web Audio, the working folder
// kept in IndexedDB and owned by one tab at a time, and the ends a closing
// tab or a second tab bring. The page (page.js) sets Module.onFiles,
// Module.onFirstPicture, Module.onStartFailed and Module.onClose to show the
// file list, end its "Loading…", say why the program did not start and show
// the closing page.
Module.host = (function () {
  const folder = '/tumblox';
  const lockName = 'tumblox folder';
  // Ends from outside, as the program's exit codes name them (128 + signal).
  const closedTab = 129, takenOver = 143;
  // The program's picture, 640 x 480, in source; the page draws it onto the
  // canvas at its own scale (Module.drawPicture), or else it goes on as it is.
  let canvas = null, context = null, picture = null, source = null, sourceContext = null;
  let running = false;  // the program has started and not yet ended
  let closing = false;  // the program has reached its end
  let endCode = -1, endNote = '';
  // What the start does until the first picture, named for a message.
  let step = 'loading the program (tumblox.wasm)';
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
  let shown = false;  // the first picture is on the canvas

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

  // ---- The folder ----

  // Paths of the folder written, renamed or erased since they were last stored.
  const changed = new Set();
  let storing = Promise.resolve();

  // A name the page may create in the folder: a plain file name, no path.
  function plainName(name) {
    name = String(name).split(/[\\/]/).pop();
    return /^[A-Za-z0-9_][A-Za-z0-9._-]{0,63}$/.test(name) ? name : null;
  }

  function listFiles() {
    const files = [];
    for (const name of FS.readdir(folder)) {
      const st = FS.stat(folder + '/' + name);
      if (FS.isFile(st.mode)) files.push({ name: name, size: st.size });
    }
    files.sort((a, b) => a.name.localeCompare(b.name));
    return files;
  }

  function showFiles() {
    if (Module.onFiles) Module.onFiles(listFiles());
  }

  // Stores every changed file in IndexedDB in one transaction, issued at
  // once: a closing page still gets it out. Each tab that owns the folder
  // writes only what it changed, so a file it never touched stays as it is.
  function storeChanges() {
    const db = IDBFS.dbs[folder];
    if (!db || changed.size === 0) return Promise.resolve();
    const paths = Array.from(changed);
    changed.clear();
    const again = why => {
      console.warn('Tumblox: the folder could not be saved', why);
      for (const p of paths) changed.add(p);
    };
    return new Promise(done => {
      let tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        again(e);
        return done();
      }
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      for (const path of paths) {
        IDBFS.loadLocalEntry(path, (err, entry) => {
          if (err || !FS.isFile(entry.mode)) store.delete(path);
          else store.put(entry, path);
        });
      }
      tx.oncomplete = () => done();
      tx.onabort = () => { again(tx.error); done(); };
      if (tx.commit) tx.commit();
    });
  }

  // Writes the changes out; the answer settles once they are stored.
  function saveFolder() {
    const stored = storeChanges();
    storing = storing.then(() => stored).then(showFiles);
    return storing;
  }

  function inFolder(path) {
    const full = PATH_FS.resolve(String(path));
    return full.startsWith(folder + '/') ? full : null;
  }

  function note(path) {
    const full = inFolder(path);
    if (full) changed.add(full);
  }

  // Every file the program wrote, renamed or erased is saved when it yields.
  function watchWrites() {
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    let later = null;
    const soon = () => {
      if (later === null) later = setTimeout(() => { later = null; saveFolder(); }, 0);
    };
    FS.close = function (stream) {
      const written = stream && (stream.flags & 3) !== 0;
      const r = close.apply(this, arguments);
      // The file's name now: a file renamed while open (the editor's
      // working file, built under a hidden name) is stored under its new one.
      if (written) { note(stream.node ? FS.getPath(stream.node) : stream.path); soon(); }
      return r;
    };
    FS.rename = function (from, to) {
      const r = rename.apply(this, arguments);
      note(from); note(to); soon();
      return r;
    };
    FS.unlink = function (path) {
      const r = unlink.apply(this, arguments);
      note(path); soon();
      return r;
    };
  }

  // A writer's fsync stores the changes so far and goes on at once: the
  // store's own sync would read the whole folder back first and keep the
  // program waiting on the browser, which a closing tab never answers.
  function syncOnWrite() {
    const syncfs = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, callback) => {
      if (populate) return syncfs(mount, populate, callback);
      saveFolder();
      callback(null);
    };
  }

  // The folder from IndexedDB; main waits for it.
  function loadFolder() {
    FS.syncfs(true, err => {
      if (err) console.warn('Tumblox: no saved folder in this browser', err);
      watchWrites();
      syncOnWrite();
      running = true;
      removeRunDependency('folder');
    });
  }

  // data/'s files where the folder misses them, just before main. The
  // embedded files exist only once the runtime has started: some Emscriptens
  // make them in a preRun, others in the module's constructors.
  function fillFolder() {
    for (const name of FS.readdir('/data')) {
      if (name === '.' || name === '..' || FS.analyzePath(folder + '/' + name).exists) continue;
      FS.writeFile(folder + '/' + name, FS.readFile('/data/' + name));
    }
    FS.chdir(folder);
    saveFolder();
  }

  // ---- One tab owns the folder ----

  const tabs = typeof BroadcastChannel === 'function' ? new BroadcastChannel('tumblox') : null;
  let releaseLock = () => {};

  // Runs start while this tab holds the folder's lock; the lock goes with
  // the program's end (close) or the tab.
  function holdLock(start) {
    return new Promise(release => {
      releaseLock = release;
      start();
    });
  }

  // Another tab plays: it is asked to end, as F5 ends it, and this tab
  // starts once that tab has saved the folder and let it go.
  function offerTakeOver(start) {
    const box = document.createElement('div');
    box.id = 'other-tab';
    box.setAttribute('role', 'alertdialog');
    box.style.cssText = 'position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;' +
                        'justify-content:center;gap:1em;background:#000;color:#aaa;font:14px/1.4 monospace;z-index:10';
    const text = document.createElement('p');
    text.textContent = 'The game is open in another tab.';
    const button = document.createElement('button');
    button.id = 'take-over';
    button.textContent = 'Play here';
    button.addEventListener('click', () => {
      button.disabled = true;
      text.textContent = 'The other tab saves the game and ends…';
      tabs.postMessage('take over');
      navigator.locks.request(lockName, () => {
        box.remove();
        return holdLock(start);
      });
    });
    box.append(text, button);
    document.body.append(box);
    button.focus();
  }

  function ownFolder(start) {
    if (!navigator.locks || !tabs) return start();  // older browsers: every tab plays on its own
    tabs.onmessage = e => {
      if (e.data === 'take over') endFromOutside(takenOver, 'The game went on in another tab.');
    };
    navigator.locks.request(lockName, { ifAvailable: true }, lock => (lock ? holdLock(start) : offerTakeOver(start)));
  }

  function openFolder() {
    step = "opening the game's folder";
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency('folder');
    ownFolder(loadFolder);
  }

  // ---- The pointer ----
  let mouseSeen = false;
  for (const type of ['pointermove', 'pointerdown'])
    window.addEventListener(type, e => { if (e.pointerType === 'mouse') mouseSeen = true; }, true);

  // ---- Ends from outside ----

  // Asks the program to end at its next step, keeping what the player made,
  // as a signal ends it in the window; the wait it is in ends now, so a
  // closing page still runs the end in its last moments.
  function endFromOutside(code, line) {
    if (!running || endCode >= 0) return;
    endCode = code;
    endNote = line || '';
    woken = true;
    finish(false);
  }

  function unsavedWork() {
    return running && endCode < 0 && Module._tumblox_unsaved_work && Module._tumblox_unsaved_work() !== 0;
  }

  window.addEventListener('beforeunload', e => {
    if (!unsavedWork()) return;
    e.preventDefault();
    e.returnValue = '';
  });
  window.addEventListener('pagehide', () => endFromOutside(closedTab));

  // ---- Audio ----

  let audio = null, started = false;
  let playhead = 0, silentEnd = 0, rest = null;
  const scheduled = new Set();  // sources not yet ended, each with its start time
  // The context rests this long after its last sound ends.
  const restAfterMs = 100;

  // Browsers let a page sound only after a key or a click; from then on the
  // context runs while something plays.
  function startAudio() {
    started = true;
  }

  function restLater() {
    if (rest !== null) clearTimeout(rest);
    const left = (playhead - audio.currentTime) * 1000;
    rest = setTimeout(() => {
      rest = null;
      if (!audio || audio.state === 'closed') return;
      if (playhead <= audio.currentTime) audio.suspend();
      else restLater();
    }, Math.max(0, left) + restAfterMs);
  }

  // ---- The start ----

  // main has returned to the page: it sleeps in its first wait, or it is
  // closing; otherwise it never ran or ended before it showed anything.
  function afterMain() {
    if (resume || closing || shown || !Module.onStartFailed) return;
    Module.onStartFailed('the program stopped before its first picture');
  }

  Module.preRun = [].concat(Module.preRun || [], openFolder);
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    if (initialized) initialized();
    fillFolder();
    step = 'starting the program';
  };
  Module.postRun = [].concat(Module.postRun || [], afterMain);
  Module.print = line => {
    textScreen.push(line);
    console.log(line);
  };

  return {
    // What the start was doing, until the first picture ends it.
    startStep() {
      return step;
    },
    localStartUs() {
      const now = new Date();
      return (now.getTime() - now.getTimezoneOffset() * 60000 - performance.now()) * 1000;
    },
    // ?clock=2026-03-05T10:00:00.030 starts a test clock at that local time.
    testClockUs() {
      const given = new URLSearchParams(location.search).get('clock');
      const ms = given ? Date.parse(given + 'Z') : NaN;
      return isNaN(ms) ? -1 : ms * 1000;
    },
    // The picture takes the keyboard at the start and whenever it is
    // clicked; elsewhere on the page keys are the page's.
    openCanvas() {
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
    },
    putPicture(rgba, x, y, w, h) {
      for (let row = y; row < y + h; ++row) {
        const at = (row * 640 + x) * 4;
        picture.data.set(HEAPU8.subarray(rgba + at, rgba + at + w * 4), at);
      }
      sourceContext.putImageData(picture, 0, 0, x, y, w, h);
      if (Module.drawPicture) Module.drawPicture(source, x, y, w, h);
      else context.drawImage(source, x, y, w, h, x, y, w, h);
      if (!shown) {
        shown = true;
        if (Module.onFirstPicture) Module.onFirstPicture();
      }
    },
    pictureSource() {
      return source;
    },
    // Reckoned in device pixels from the canvas's corner, which the page lays
    // on a whole one, over the picture's size in them (Module.pictureSize,
    // or else the canvas's), so every picture pixel gets exactly its own.
    toScreen(clientX, clientY) {
      const r = canvas.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      const size = Module.pictureSize ? Module.pictureSize() : [r.width * dpr, r.height * dpr];
      const at = (client, start, device, n) => {
        const p = Math.floor((client * dpr - Math.round(start * dpr)) * n / Math.round(device) + 1e-6);
        return Math.min(n - 1, Math.max(0, p));
      };
      return at(clientX, r.left, size[0], 640) << 16 | at(clientY, r.top, size[1], 480);
    },
    // Resolves at the deadline, never before it and within about a
    // millisecond after it, or once the events already queued behind an
    // input event have been handled too. A wait of 0 only yields.
    wait(timeoutMs) {
      ++waits;
      woken = endCode >= 0 || wokenBetween;
      wokenBetween = false;
      deadline = performance.now() + Math.max(0, timeoutMs);
      return new Promise(r => {
        resume = r;
        if (woken || timeoutMs > clampMs) untilDeadline();
        else channel.port2.postMessage(waits);
      });
    },
    wake() {
      // An event the page handed on while the program ran ends its next
      // wait at once: that wait may be long.
      if (!resume) wokenBetween = true;
      if (!resume || woken) return;
      woken = true;
      channel.port2.postMessage(waits);
    },
    // An end asked from outside, or -1.
    endRequest() {
      return endCode;
    },
    // The page's "Game controller" switch (Module.padsWanted): while a page
    // listens for controllers the browser looks for them many times a
    // second, so the program listens only while it is on.
    padsWanted() {
      return Module.padsWanted === true;
    },
    // A mouse has been used on the page (not a finger or a pen): the
    // picture shows the pointer from then on.
    mouseSeen() {
      return mouseSeen;
    },
    // What the program reads the keys for: 0 commands, 1 typing into a
    // text field, 2 the text editor (Module.onKeyUse tells the page).
    keyUse(use) {
      if (Module.onKeyUse) Module.onKeyUse(use);
    },
    usePads(on) {
      Module.padsWanted = on;
      if (running && endCode < 0 && Module._tumblox_use_pads) Module._tumblox_use_pads(on ? 1 : 0);
    },
    // A key of the page's own controls (the touch screen's buttons, the
    // phone's keyboard), sent as the keyboard sends it: type 'keydown' or
    // 'keyup', the DOM code and key, and shiftKey, ctrlKey, altKey, repeat
    // if given. Answers whether the program took it from the browser.
    sendKey(type, code, key, mods) {
      const init = Object.assign({ code: code, key: key, bubbles: true, cancelable: true }, mods);
      return !(canvas || window).dispatchEvent(new KeyboardEvent(type, init));
    },
    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    },
    // Until the first key or click the samples only take their time.
    openAudio() {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      try {
        audio = new Context();
      } catch (e) {
        return false;
      }
      audio.suspend();  // a context that may play at once would render silence until then
      for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart'])
        window.addEventListener(type, startAudio, true);
      return true;
    },
    // The machine renders every sound at this rate, so the context plays
    // the samples as they come.
    audioRate() {
      return audio ? audio.sampleRate : 48000;
    },
    // Each buffer starts where the one before ends, on the context's own
    // clock, so a sound plays without holes however late the page's timers
    // come; a resting context wakes for it and rests again once it is over.
    queueAudio(samples, count) {
      const rate = this.audioRate();
      const seconds = count / rate;
      if (!audio || !started || audio.state === 'closed') {
        silentEnd = Math.max(silentEnd, performance.now() / 1000) + seconds;
        return;
      }
      if (audio.state !== 'running') audio.resume();
      const buffer = audio.createBuffer(1, count, rate);
      buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      playhead = Math.max(playhead, audio.currentTime);
      source.start(playhead);
      source.at = playhead;
      scheduled.add(source);
      source.onended = () => scheduled.delete(source);
      playhead += seconds;
      restLater();
    },
    // 'running' while a sound plays, 'suspended' while the context rests.
    audioState() {
      return audio ? audio.state : 'none';
    },
    // Somebody may hear what is rendered: a context a key or a click started.
    audioHeard() {
      return !!(audio && started && audio.state !== 'closed');
    },
    // Forgets what is scheduled to start beyond the next keep samples: a
    // context that stopped playing (a suspended device) holds the game no longer.
    dropAudio(keep) {
      if (!audio) return;
      const until = audio.currentTime + keep / this.audioRate();
      for (const source of scheduled) {
        if (source.at < until) continue;
        source.stop();
        scheduled.delete(source);
      }
      playhead = Math.min(playhead, Math.max(until, audio.currentTime));
    },
    audioPendingUs() {
      const playing = audio && started ? playhead - audio.currentTime : 0;
      const silent = silentEnd - performance.now() / 1000;
      return Math.max(0, playing, silent) * 1e6;
    },
    // The end of the program: the folder saved and let go, the closing page shown.
    async close(code) {
      running = false;
      closing = true;
      if (endNote) textScreen.push(endNote);
      const saved = saveFolder();
      if (audio) audio.close();
      await saved;
      releaseLock();
      if (Module.onClose) Module.onClose(code, textScreen.slice());
      await new Promise(() => {});
    },
    listFiles: listFiles,
    readFile(name) {
      const plain = plainName(name);
      return plain ? FS.readFile(folder + '/' + plain) : null;
    },
    // Adds a file from the person's computer; false for a name the folder cannot hold.
    addFile(name, bytes) {
      const plain = plainName(name);
      if (!plain) return false;
      FS.writeFile(folder + '/' + plain, bytes);
      saveFolder();
      return true;
    },
    saveFolder: saveFolder,
  };
})();
