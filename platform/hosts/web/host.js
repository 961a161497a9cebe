// The page's side of the web host (Module.host), bound into tumblox.js: the
// canvas, the waits that yield to the browser, Web Audio, and the working
// folder kept in IndexedDB. The page (index.html) sets Module.onFiles and
// Module.onClose to show the file list and the closing page.
Module.host = (function () {
  const folder = '/tumblox';
  let canvas = null, context = null, picture = null;
  let resume = null, timer = null;
  const channel = new MessageChannel();
  let waits = 0, woken = false;  // messages name their wait, so a late one ends no other
  channel.port1.onmessage = e => {
    if (e.data.wait === waits) finish(e.data.timedOut);
  };
  let audio = null, playhead = 0, silentEnd = 0;
  let saving = null, saveAgain = false;
  const textScreen = [];

  // Ends the wait: timedOut when its time ran out rather than an event ended it.
  function finish(timedOut) {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const r = resume;
    resume = null;
    if (r) r(timedOut);
  }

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

  // Writes the folder to IndexedDB; writes that come meanwhile get one more round.
  function saveFolder() {
    if (saving) {
      saveAgain = true;
      return saving;
    }
    saving = new Promise(done => {
      FS.syncfs(false, err => {
        if (err) console.warn('Tumblox: the folder could not be saved', err);
        saving = null;
        showFiles();
        if (saveAgain) {
          saveAgain = false;
          saveFolder().then(done);
        } else {
          done();
        }
      });
    });
    return saving;
  }

  // Every file the program wrote, renamed or erased is saved when it yields.
  function watchWrites() {
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    const later = () => setTimeout(saveFolder, 0);
    FS.close = function (stream) {
      const written = stream && (stream.flags & 3) !== 0;
      const r = close.apply(this, arguments);
      if (written) later();
      return r;
    };
    FS.rename = function () { const r = rename.apply(this, arguments); later(); return r; };
    FS.unlink = function () { const r = unlink.apply(this, arguments); later(); return r; };
  }

  // The folder from IndexedDB, with data/'s files where they are missing.
  function openFolder() {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency('folder');
    FS.syncfs(true, err => {
      if (err) console.warn('Tumblox: no saved folder in this browser', err);
      for (const name of FS.readdir('/data')) {
        if (name === '.' || name === '..' || FS.analyzePath(folder + '/' + name).exists) continue;
        FS.writeFile(folder + '/' + name, FS.readFile('/data/' + name));
      }
      FS.chdir(folder);
      watchWrites();
      saveFolder();
      removeRunDependency('folder');
    });
  }

  function startAudio() {
    if (audio && audio.state === 'suspended') audio.resume();
  }

  Module.preRun = [].concat(Module.preRun || [], openFolder);
  Module.print = line => {
    textScreen.push(line);
    console.log(line);
  };

  return {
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
    openCanvas() {
      canvas = document.getElementById('screen');
      context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
      if (!context) return false;
      picture = context.createImageData(640, 480);
      canvas.addEventListener('contextmenu', e => e.preventDefault());
      return true;
    },
    putPicture(rgba, x, y, w, h) {
      for (let row = y; row < y + h; ++row) {
        const at = (row * 640 + x) * 4;
        picture.data.set(HEAPU8.subarray(rgba + at, rgba + at + w * 4), at);
      }
      context.putImageData(picture, 0, 0, x, y, w, h);
    },
    toScreen(clientX, clientY) {
      const r = canvas.getBoundingClientRect();
      const x = Math.min(639, Math.max(0, Math.floor((clientX - r.left) * 640 / r.width)));
      const y = Math.min(479, Math.max(0, Math.floor((clientY - r.top) * 480 / r.height)));
      return x << 16 | y;
    },
    // Resolves after timeoutMs, or once the events already queued behind an
    // input event have been handled too.
    wait(timeoutMs) {
      const wait = ++waits;
      woken = false;
      return new Promise(r => {
        resume = r;
        if (timeoutMs > 0) timer = setTimeout(() => finish(true), timeoutMs);
        else channel.port2.postMessage({ wait: wait, timedOut: true });
      });
    },
    wake() {
      if (!resume || woken) return;
      woken = true;
      channel.port2.postMessage({ wait: waits, timedOut: false });
    },
    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    },
    // Browsers allow no sound before a key or a click: until then the samples
    // only take their time.
    openAudio() {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      try {
        audio = new Context();
      } catch (e) {
        return false;
      }
      for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart'])
        window.addEventListener(type, startAudio, true);
      return true;
    },
    // The machine renders every sound at this rate, so the context plays
    // the samples as they come.
    audioRate() {
      return audio ? audio.sampleRate : 48000;
    },
    queueAudio(samples, count) {
      const rate = this.audioRate();
      const seconds = count / rate;
      if (audio && audio.state === 'running') {
        const buffer = audio.createBuffer(1, count, rate);
        buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
        const source = audio.createBufferSource();
        source.buffer = buffer;
        source.connect(audio.destination);
        playhead = Math.max(playhead, audio.currentTime);
        source.start(playhead);
        playhead += seconds;
      } else {
        silentEnd = Math.max(silentEnd, performance.now() / 1000) + seconds;
      }
    },
    audioPendingUs() {
      const playing = audio && audio.state === 'running' ? playhead - audio.currentTime : 0;
      const silent = silentEnd - performance.now() / 1000;
      return Math.max(0, playing, silent) * 1e6;
    },
    // The end of the program: the folder saved, the closing page shown.
    async close(code) {
      await saveFolder();
      if (audio) audio.close();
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
