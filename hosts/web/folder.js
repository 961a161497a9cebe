// SPDX-License-Identifier: GPL-2.0-or-later
// The game's folder in the page, one of the web host's parts (host.js binds
// them into Module.host): kept in IndexedDB, stored as the program writes,
// its last changes in localStorage while a closing page cannot wait, and
// owned by one tab at a time. The page (page.js) sets Module.onFiles and
// Module.onFolderNote to show the file list and a line about the storage.
function tumbloxFolder(parts) {
  const folder = '/tumblox';
  const lockName = 'tumblox folder';
  const state = parts.life.state;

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
      if (state.endCode >= 0 || state.closing) return callback(null);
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
        state.running = true;
        removeRunDependency('folder');
      });
    });
  }

  function folderFailed(what, why) {
    console.warn(`Tumblox: the game's folder ${what}`, why);
    releaseLock();
    state.step = "opening the game's folder in this browser's storage";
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
      parts.life.endFromOutside(parts.life.takenOver, 'The game went on in another tab.');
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
    state.step = "opening the game's folder";
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency('folder');
    ownFolder(loadFolder);
  }

  function readFile(name) {
    const plain = plainName(name);
    return plain ? FS.readFile(folder + '/' + plain) : null;
  }

  // Adds a file from the person's computer; false for a name the folder cannot hold.
  function addFile(name, bytes) {
    const plain = plainName(name);
    if (!plain) return false;
    FS.writeFile(folder + '/' + plain, bytes);
    saveFolder();
    return true;
  }

  return {
    open: openFolder,
    fill: fillFolder,
    save: saveFolder,
    keepUnstored: keepUnstored,
    answerSync: answerSync,
    release: () => releaseLock(),
    listFiles: listFiles,
    readFile: readFile,
    addFile: addFile,
  };
}
