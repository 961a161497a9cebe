// SPDX-License-Identifier: GPL-2.0-or-later
// The program's sound in the page, one of the web host's parts (host.js binds
// them into Module.host): the samples the machine renders, played through
// Web Audio on the context's own clock.
function tumbloxAudio() {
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

  // Until the first key or click the samples only take their time.
  function openAudio() {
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
  }

  // The machine renders every sound at this rate, so the context plays
  // the samples as they come.
  function audioRate() {
    return audio ? audio.sampleRate : 48000;
  }

  // Each buffer starts where the one before ends, on the context's own
  // clock, so a sound plays without holes however late the page's timers
  // come; a resting context wakes for it and rests again once it is over.
  function queueAudio(samples, count) {
    const rate = audioRate();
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
  }

  // 'running' while a sound plays, 'suspended' while the context rests.
  function audioState() {
    return audio ? audio.state : 'none';
  }

  // Somebody may hear what is rendered: a context a key or a click started.
  function audioHeard() {
    return !!(audio && started && audio.state !== 'closed');
  }

  // Forgets what is scheduled to start beyond the next keep samples: a
  // context that stopped playing (a suspended device) holds the game no longer.
  function dropAudio(keep) {
    if (!audio) return;
    const until = audio.currentTime + keep / audioRate();
    for (const source of scheduled) {
      if (source.at < until) continue;
      source.stop();
      scheduled.delete(source);
    }
    playhead = Math.min(playhead, Math.max(until, audio.currentTime));
  }

  function audioPendingUs() {
    const playing = audio && started ? playhead - audio.currentTime : 0;
    const silent = silentEnd - performance.now() / 1000;
    return Math.max(0, playing, silent) * 1e6;
  }

  // The program's end closes the context.
  function close() {
    if (audio) audio.close();
  }

  return {
    openAudio: openAudio,
    audioRate: audioRate,
    queueAudio: queueAudio,
    audioState: audioState,
    audioHeard: audioHeard,
    dropAudio: dropAudio,
    audioPendingUs: audioPendingUs,
    close: close,
  };
}
