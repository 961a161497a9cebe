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

  // An event the page handed on while the program ran ends its next
  // wait at once: that wait may be long.
  function wake() {
    if (!resume) wokenBetween = true;
    if (!resume || woken) return;
    woken = true;
    channel.port2.postMessage(waits);
  }

  // ---- The folder ----

  // Paths of the folder written, renamed or erased since they were last
  // stored, and those of the stores not yet answered.
  const changed = new Set(), storingNow = new Set();
  let storing = Promise.resolve();
  let syncAnswer = null;  // the program's fsync waits for it
  // What a closing page could not be sure to store: localStorage takes it at
  // once, and the next start puts it in the folder.
  const unstoredKey = 'tumblox unstored files';
  const unstoredLimit = 64 * 1024;  // bytes of one file; a larger one waits for IndexedDB alone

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

  // A line under the file panel about the folder in this browser's storage:
  // kind 'load' for its start, 'store' for the last store ('' when it went well).
  function folderNote(kind, text) {
    if (Module.onFolderNote) Module.onFolderNote(kind, text);
  }

  const baseName = path => path.slice(folder.length + 1);

  // Stores every changed file in IndexedDB in one transaction, issued at
  // once: a closing page still gets it out. Each tab that owns the folder
  // writes only what it changed, so a file it never touched stays as it is.
  // Answers null, or why the browser refused; what it refused is tried again
  // with the next store.
  function storeChanges() {
    const db = IDBFS.dbs[folder];
    if (changed.size === 0) return Promise.resolve(null);
    const paths = Array.from(changed);
    changed.clear();
    for (const p of paths) storingNow.add(p);
    const answered = why => {
      for (const p of paths) storingNow.delete(p);
      if (why) {
        console.warn('Tumblox: the folder could not be saved', why);
        for (const p of paths) changed.add(p);
        keepUnstored();
        // Named as the file panel lists them: a writer's hidden temporary names are none of the player's.
        const names = paths.map(baseName).filter(n => plainName(n) === n);
        folderNote('store', `This browser did not store ${names.join(', ') || "the folder's changes"} ` +
                   `(${why.name || why}); the next change tries again.`);
      } else if (changed.size === 0 && storingNow.size === 0) {
        forgetUnstored();
        folderNote('store', '');
      }
      return why || null;
    };
    return new Promise(done => {
      let tx;
      try {
        if (!db) throw new Error('the folder is not open');
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        return done(answered(e));
      }
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      let refused = null;  // what a put threw: the transaction's own error is only AbortError then
      // Read at once, while the transaction is active: the entries are the
      // files as they stand now.
      for (const path of paths) {
        IDBFS.loadLocalEntry(path, (err, entry) => {
          try {
            if (err || !FS.isFile(entry.mode)) store.delete(path);
            else store.put(entry, path);
          } catch (e) {
            if (!refused) tx.abort();
            refused = refused || e;
          }
        });
      }
      tx.oncomplete = () => done(answered(null));
      tx.onabort = () => done(answered(refused || tx.error || new DOMException('the store was refused', 'AbortError')));
      if (tx.commit && !refused) tx.commit();
    });
  }

  // Writes the changes out; the answer settles once they are stored, with
  // null or why they were not.
  function saveFolder() {
    const stored = storeChanges();
    storing = storing.then(() => stored).then(why => { showFiles(); return why; });
    return storing;
  }

  // ---- Files a closing page leaves in localStorage ----

  function bytesText(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  }

  function textBytes(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  // Every file not yet stored in IndexedDB goes into localStorage, which
  // writes at once: a page that ends now may never see its transaction end.
  function keepUnstored() {
    const files = {};
    for (const path of new Set(Array.from(changed).concat(Array.from(storingNow)))) {
      const name = plainName(baseName(path));
      if (!name || baseName(path) !== name) continue;
      let bytes = null;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        files[name] = null;  // erased
        continue;
      }
      if (bytes.length <= unstoredLimit) files[name] = bytesText(bytes);
    }
    try {
      if (Object.keys(files).length > 0) localStorage.setItem(unstoredKey, JSON.stringify(files));
      else localStorage.removeItem(unstoredKey);
    } catch (e) {
      console.warn('Tumblox: no room in localStorage either', e);
    }
  }

  function forgetUnstored() {
    try {
      localStorage.removeItem(unstoredKey);
    } catch (e) { /* no storage */ }
  }

  // What the last visit left in localStorage goes into the folder, to be
  // stored in IndexedDB with the next store.
  function takeUnstored() {
    let files = null;
    try {
      files = JSON.parse(localStorage.getItem(unstoredKey) || 'null');
    } catch (e) { /* none */ }
    if (!files || typeof files !== 'object') return;
    for (const name of Object.keys(files)) {
      const text = files[name];
      if (plainName(name) !== name) continue;
      const path = folder + '/' + name;
      try {
        if (text === null) {
          if (FS.analyzePath(path).exists) FS.unlink(path);
        } else {
          FS.writeFile(path, textBytes(String(text)));
        }
        changed.add(path);
      } catch (e) {
        console.warn('Tumblox: not taken from localStorage:', name, e);
      }
    }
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

  // A writer's fsync waits until the changes so far are stored, and fails
  // when the browser refused any of them ("Experts list not saved"). A page
  // that is closing never answers: its sync goes on at once.
  function syncOnWrite() {
    const syncfs = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, callback) => {
      if (populate) return syncfs(mount, populate, callback);
      saveFolder();
      if (endCode >= 0 || closing) return callback(null);
      syncAnswer = callback;
      storing.then(() => {
        if (syncAnswer !== callback) return;
        syncAnswer = null;
        callback(changed.size === 0 ? null : new Error('not stored'));
      });
    };
  }

  function answerSync() {
    const answer = syncAnswer;
    syncAnswer = null;
    if (answer) answer(null);
  }

  // The folder's database, as IDBFS lays it out.
  function openDatabase(done) {
    let req;
    try {
      req = IDBFS.indexedDB().open(folder, IDBFS.DB_VERSION);
    } catch (e) {
      return done(e);
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      const store = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
        ? req.transaction.objectStore(IDBFS.DB_STORE_NAME) : db.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = () => done(null, req.result);
    req.onerror = e => { e.preventDefault(); done(req.error || new Error('refused')); };
    req.onblocked = () => done(new Error('another tab holds an older version open'));
  }

  // An entry as IDBFS stores a file or a folder under the game's folder.
  function soundEntry(key, value) {
    if (typeof key !== 'string' || !key.startsWith(folder + '/')) return false;
    const rest = key.slice(folder.length + 1);
    if (rest === '' || rest.split('/').some(part => part === '' || part === '.' || part === '..')) return false;
    if (!value || typeof value !== 'object' || typeof value.mode !== 'number') return false;
    if (!(value.timestamp instanceof Date) && typeof value.timestamp !== 'number') return false;
    if (FS.isDir(value.mode)) return true;
    // MEMFS keeps what the program wrote as an Int8Array, what the page wrote as a Uint8Array.
    return FS.isFile(value.mode) && (ArrayBuffer.isView(value.contents) || value.contents instanceof ArrayBuffer);
  }

  function putEntry(path, entry) {
    if (FS.isDir(entry.mode)) {
      FS.mkdirTree(path);
    } else {
      FS.mkdirTree(PATH.dirname(path));
      const c = entry.contents;
      FS.writeFile(path, ArrayBuffer.isView(c) ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength) : new Uint8Array(c));
    }
    FS.chmod(path, entry.mode);
    const time = new Date(entry.timestamp).getTime();
    if (!isNaN(time)) FS.utime(path, time, time);
  }

  // Every entry of the database into the folder, one by one: one that is
  // damaged is left where it is and named, the others load.
  function readFolder(db, done) {
    let tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
    } catch (e) {
      return done(e);
    }
    const entries = [], damaged = [];
    const cursor = tx.objectStore(IDBFS.DB_STORE_NAME).openCursor();
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) return;
      if (soundEntry(c.key, c.value)) entries.push({ path: c.key, entry: c.value });
      else damaged.push(String(c.key));
      c.continue();
    };
    tx.oncomplete = () => {
      entries.sort((a, b) => a.path.split('/').length - b.path.split('/').length);
      for (const e of entries) {
        try {
          putEntry(e.path, e.entry);
        } catch (why) {
          damaged.push(e.path);
        }
      }
      done(null, damaged);
    };
    tx.onabort = () => done(tx.error || new Error('the read was refused'));
  }

  // The folder from IndexedDB; main waits for it, and does not start on a
  // folder that could not be read.
  function loadFolder() {
    openDatabase((err, db) => {
      if (err) return folderFailed('could not be opened', err);
      IDBFS.dbs[folder] = db;
      readFolder(db, (err, damaged) => {
        if (err) return folderFailed('could not be read', err);
        if (damaged.length > 0) {
          const names = damaged.map(p => (p.startsWith(folder + '/') ? baseName(p) : p));
          folderNote('load', `Not loaded, damaged in this browser's storage: ${names.join(', ')}.`);
        }
        takeUnstored();
        watchWrites();
        syncOnWrite();
        running = true;
        removeRunDependency('folder');
      });
    });
  }

  function folderFailed(what, why) {
    console.warn(`Tumblox: the game's folder ${what}`, why);
    releaseLock();
    step = "opening the game's folder in this browser's storage";
    const name = why && why.name ? why.name + ': ' : '';
    if (Module.onStartFailed) Module.onStartFailed(`it ${what}: ${name}${(why && why.message) || why}`);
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
  let owner = false;  // this tab plays, or is starting to
  // Without Web Locks the tabs ask each other: this long for the tab that
  // plays to answer.
  const answerMs = 400;

  // Runs start while this tab holds the folder's lock; the lock goes with
  // the program's end (close) or the tab.
  function holdLock(start) {
    return new Promise(release => {
      releaseLock = release;
      owner = true;
      start();
    });
  }

  // The same over the BroadcastChannel alone: the other tabs hear when this
  // one lets the folder go.
  function holdWithoutLocks(start) {
    owner = true;
    releaseLock = () => {
      if (!owner) return;
      owner = false;
      tabs.postMessage('released');
    };
    start();
  }

  // Waits for the folder: with Web Locks until the lock is free, without
  // them until the tab that plays says it let go (or never answered).
  function waitForFolder(start) {
    if (navigator.locks) return navigator.locks.request(lockName, () => holdLock(start));
    let heard = false;
    const listen = e => {
      if (e.data === 'ending') heard = true;
      if (e.data !== 'released') return;
      tabs.removeEventListener('message', listen);
      holdWithoutLocks(start);
    };
    tabs.addEventListener('message', listen);
    setTimeout(() => {
      if (heard) return;
      tabs.removeEventListener('message', listen);
      holdWithoutLocks(start);
    }, answerMs * 2);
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
      waitForFolder(() => {
        box.remove();
        start();
      });
    });
    box.append(text, button);
    document.body.append(box);
    button.focus();
  }

  function answerTabs(e) {
    if (e.data === 'take over' && owner) {
      if (!navigator.locks) tabs.postMessage('ending');
      endFromOutside(takenOver, 'The game went on in another tab.');
    } else if (e.data === 'who plays' && owner) {
      tabs.postMessage('playing');
    }
  }

  // Without Web Locks (a page served over plain http on a network) a tab
  // asks whether another plays; one that answers keeps the folder.
  function askOtherTabs(start) {
    let answered = false;
    const listen = e => { if (e.data === 'playing') answered = true; };
    tabs.addEventListener('message', listen);
    tabs.postMessage('who plays');
    setTimeout(() => {
      tabs.removeEventListener('message', listen);
      if (answered) offerTakeOver(start);
      else holdWithoutLocks(start);
    }, answerMs);
  }

  function ownFolder(start) {
    if (!tabs) return start();  // older browsers: every tab plays on its own
    tabs.addEventListener('message', answerTabs);
    if (!navigator.locks) return askOtherTabs(start);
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
    answerSync();
  }

  function unsavedWork() {
    return running && endCode < 0 && Module._tumblox_unsaved_work && Module._tumblox_unsaved_work() !== 0;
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
    if (!running || endCode >= 0 || closing) return;
    if (Module._tumblox_put_away) Module._tumblox_put_away();
    saveFolder();
    keepUnstored();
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
    wake: wake,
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
      if (code === closedTab) keepUnstored();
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
