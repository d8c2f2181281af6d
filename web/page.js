'use strict';
// The page around the show: the canvas, the start overlay, the keyboard, the
// settings from the address, and the speaker in WebAudio. The show's host
// (src/hosts/web) calls the functions of `dvPage`; everything the browser does
// lives here.
(function () {
  const width = 640;
  const height = 480;

  // Tones sound this long after they start in virtual time, so that a tone
  // handed over at the next frame is still ahead of the audio clock.
  const audioLatencySeconds = 0.03;
  // The mapping from virtual time to the audio clock is kept steady (no jitter
  // between tones) and set afresh only when the two drift this far apart.
  const audioResyncSeconds = 0.1;
  // The square wave at about half of full scale, as the recordings have it.
  const toneLevel = 0.5;
  // The cone voicing (src/platform/speaker_voice.h): third-order Butterworth
  // high-pass and low-pass filters, at a level of 0.7.
  const cone = { highPassHz: 120, lowPassHz: 4300, level: 0.7 };

  // --- Keys -----------------------------------------------------------------

  const kind = { character: 0, extended: 1, break: 2, halt: 3 };

  // PC scan codes of the keys without a character.
  const scanCodes = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
    ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80,
    Home: 71, End: 79, PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
  };
  const controlCharacters = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  // The Lithuanian letters in code page 775, the code page of a Lithuanian PC, so
  // that the letter keys of a Lithuanian layout reach the show as keys.
  const lithuanianLetters = {
    'ą': 0xD0, 'Ą': 0xB5, 'č': 0xD1, 'Č': 0xB6, 'ę': 0xD2, 'Ę': 0xB7, 'ė': 0xD3, 'Ė': 0xB8,
    'į': 0xD4, 'Į': 0xBD, 'š': 0xD5, 'Š': 0xBE, 'ų': 0xD6, 'Ų': 0xC6, 'ū': 0xD7, 'Ū': 0xC7,
    'ž': 0xD8, 'Ž': 0xCF,
  };

  // Turns a keydown into the key the PC would have seen, or null for keys the
  // show never gets (modifiers alone, and keys the PC had no code for). Repeated
  // keys reach the show as the PC's typematic repeat did, but Break and the halt
  // act once per press.
  function keyFromEvent(event) {
    const ctrl = event.ctrlKey && !event.altKey;
    const stop = (stopKind) => (event.repeat ? null : { kind: stopKind, code: 0 });
    if (event.code === 'Pause' || event.key === 'Pause' || event.key === 'Cancel') {
      return stop(ctrl ? kind.break : kind.halt);
    }
    if (event.code === 'NumLock' && ctrl) return stop(kind.halt);
    // Keyboards without Pause and Break (laptops, Macs): Ctrl+Shift+B breaks and
    // Ctrl+Shift+P halts; without Shift they are the control codes 2 and 16.
    if (ctrl && event.shiftKey && event.code === 'KeyB') return stop(kind.break);
    if (ctrl && event.shiftKey && event.code === 'KeyP') return stop(kind.halt);
    // The window's screenshot and quit keys and the player's chords are not the show's either.
    if (ctrl && (event.key === 'F5' || event.key === 'F9')) return null;
    if (playerChord(event)) return null;
    // Keypad keys with Num Lock off give nothing; with it on they type digits.
    if (event.key in scanCodes && event.code.startsWith('Numpad')) return null;
    if (event.key in scanCodes) return { kind: kind.extended, code: scanCodes[event.key] };
    if (event.key in controlCharacters) return { kind: kind.character, code: controlCharacters[event.key] };
    if (ctrl && /^Key[A-Z]$/.test(event.code)) {
      return { kind: kind.character, code: event.code.charCodeAt(3) - 64 };
    }
    // AltGr arrives as Ctrl+Alt and types characters, which count as printable.
    if (event.key.length === 1 && (!event.ctrlKey || event.altKey) && !event.metaKey) {
      const code = event.key.charCodeAt(0);
      if (code >= 32 && code <= 126) return { kind: kind.character, code };
      if (event.key in lithuanianLetters) return { kind: kind.character, code: lithuanianLetters[event.key] };
    }
    return null;
  }

  // The player's chords, as in the window: Ctrl+F6 pause, Ctrl+Shift+Left/Right a
  // seek (paused: a frame), Ctrl+Shift+Down/Up the rate.
  const controls = { none: 0, togglePause: 1, seek: 2, stepBack: 3, stepOn: 4, rate: 5, copyLink: 6 };
  function playerChord(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return null;
    if (event.key === 'F6' && !event.shiftKey) return event.repeat ? 'ignore' : 'togglePause';
    if (!event.shiftKey) return null;
    if (event.key === 'ArrowLeft') return 'stepBack';
    if (event.key === 'ArrowRight') return 'stepOn';
    if (event.key === 'ArrowDown') return event.repeat ? 'ignore' : 'slower';
    if (event.key === 'ArrowUp') return event.repeat ? 'ignore' : 'faster';
    return null;
  }

  // The address's settings read as the command line reads its options. The key
  // timeline goes to the show's own reader as it stands.

  // Non-negative decimal seconds with at most nine decimals, as exact ns.
  function secondsNs(text) {
    const match = /^(\d{1,9})(?:\.(\d{1,9}))?$/.exec(text);
    if (!match) return null;
    return Number(match[1]) * 1e9 + Number((match[2] || '').padEnd(9, '0'));
  }

  // "HH:MM:SS[.fff]" into ns since midnight.
  function parseStartTime(text) {
    const match = /^(\d\d):(\d\d):(\d\d(?:\.\d+)?)$/.exec(text);
    const ns = match && secondsNs(match[3]);
    if (!match || ns === null || Number(match[1]) > 23 || Number(match[2]) > 59 || ns >= 60e9) {
      throw new Error(`start-time: '${text}' is not a time of day HH:MM:SS or HH:MM:SS.fff`);
    }
    return (Number(match[1]) * 60 + Number(match[2])) * 60e9 + ns;
  }

  function parseSeed(text) {
    if (!/^\d{1,10}$/.test(text) || Number(text) > 4294967295) {
      throw new Error(`seed: '${text}' is not a whole number from 0 to 4294967295`);
    }
    return Number(text);
  }

  function parseShot(text) {
    const ns = secondsNs(text);
    if (ns === null) throw new Error(`shot: '${text}' is not a number of seconds`);
    return ns;
  }

  // --- Settings from the address -------------------------------------------

  function parseSpeaker(text) {
    if (text !== 'raw' && text !== 'cone') throw new Error(`speaker: '${text}' is not raw or cone`);
    return text;
  }

  function parseVolume(text) {
    if (!/^[0-9]{1,3}$/.test(text) || Number(text) > 100) {
      throw new Error(`volume: '${text}' is not a whole number from 0 to 100`);
    }
    return Number(text);
  }

  const settings = {
    seed: -1, startNs: null, keys: '', shotNs: null, session: '', startAtNs: -1,
    speaker: 'cone', volume: 100, error: null,
    // tour: null, or the scenes' times as the player reads them ('' for its own).
    tour: null, loop: false, kiosk: false,
  };
  const knownSettings = ['seed', 'start-time', 'keys', 'session', 'start-at', 'speaker', 'volume', 'shot', 'fit', 'look',
    'tour', 'loop', 'kiosk'];
  try {
    const query = new URLSearchParams(location.search);
    const unknown = [...new Set(query.keys())].filter((name) => !knownSettings.includes(name));
    if (unknown.length > 0) {
      throw new Error(`${unknown.map((name) => `'${name}'`).join(', ')}: no such setting ` +
        `(the page knows ${knownSettings.join(', ')})`);
    }
    // The picture's settings are read where the picture is drawn (picture.js).
    for (const [name, values] of [['fit', ['sharp', 'integer']], ['look', ['plain', 'crt']]]) {
      if (query.has(name) && !values.includes(query.get(name))) {
        throw new Error(`${name}: '${query.get(name)}' is not ${values.join(' or ')}`);
      }
    }
    if (query.has('speaker')) settings.speaker = parseSpeaker(query.get('speaker'));
    if (query.has('volume')) settings.volume = parseVolume(query.get('volume'));
    if (query.has('session')) settings.session = query.get('session');
    if (query.has('start-at')) {
      settings.startAtNs = secondsNs(query.get('start-at'));
      if (settings.startAtNs === null) throw new Error(`start-at: '${query.get('start-at')}' is not a number of seconds`);
    }
    if (query.has('seed')) settings.seed = parseSeed(query.get('seed'));
    if (query.has('start-time')) settings.startNs = parseStartTime(query.get('start-time'));
    if (query.has('keys')) settings.keys = query.get('keys');
    if (query.has('shot')) settings.shotNs = parseShot(query.get('shot'));
    for (const name of ['loop', 'kiosk']) {
      if (query.has(name) && query.get(name) !== '') throw new Error(`${name}: takes no value (?${name})`);
    }
    // The show reads the tour's times itself, as the player's --tour does.
    if (query.has('tour')) settings.tour = query.get('tour');
    settings.loop = query.has('loop');
    // Unattended: toured and looped, no controls and no cursor, full screen from
    // the first tap, the display kept awake.
    if (query.has('kiosk')) {
      settings.kiosk = true;
      settings.tour ??= '';
      settings.loop = true;
    }
  } catch (error) {
    settings.error = error.message;
  }

  // --- The page ------------------------------------------------------------

  const picture = window.dvPicture.create(document.getElementById('canvas'));
  const canvas = picture.canvas;
  const screenBox = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const fullscreenButton = document.getElementById('fullscreen');
  const haltedNote = document.getElementById('halted');
  const stoppedNote = document.getElementById('stopped');

  // The picture fitted to the room in device pixels (picture.js), 4:3 always.
  function fitCanvas() {
    const room = (document.fullscreenElement ? screenBox : document.getElementById('stage')).getBoundingClientRect();
    picture.place(room.width, room.height);
    screenBox.classList.add('fitted');
  }
  // The room changes with the window, the frame the page is embedded in, and
  // the line of help as it wraps.
  new ResizeObserver(fitCanvas).observe(document.getElementById('stage'));
  document.addEventListener('fullscreenchange', () => {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitCanvas();
  });
  fitCanvas();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);

  // --- Audio ---------------------------------------------------------------

  let audio = null;

  // One section of a Butterworth filter by the bilinear transform at the
  // context's rate, as [feedforward, feedback]; `order` is 1 or 2 (poles of Q 1).
  function filterSection(cornerHz, highPass, order, sampleRate) {
    const k = Math.tan(Math.PI * cornerHz / sampleRate);
    if (order === 1) {
      const b0 = highPass ? 1 / (1 + k) : k / (1 + k);
      return [[b0, highPass ? -b0 : b0], [1, (k - 1) / (k + 1)]];
    }
    const norm = 1 / (1 + k + k * k);
    const b0 = highPass ? norm : k * k * norm;
    return [[b0, highPass ? -2 * b0 : 2 * b0, b0], [1, 2 * (k * k - 1) * norm, (1 - k + k * k) * norm]];
  }

  // The tones' level, then (for the cone) its four filter sections.
  function voicing(audioContext) {
    const level = audioContext.createGain();
    const coned = settings.speaker === 'cone';
    level.gain.value = toneLevel * (settings.volume / 100) * (coned ? cone.level : 1);
    let last = level;
    if (coned) {
      for (const [cornerHz, highPass, order] of [[cone.highPassHz, true, 1], [cone.highPassHz, true, 2],
        [cone.lowPassHz, false, 1], [cone.lowPassHz, false, 2]]) {
        const [feedforward, feedback] = filterSection(cornerHz, highPass, order, audioContext.sampleRate);
        const filter = audioContext.createIIRFilter(feedforward, feedback);
        last.connect(filter);
        last = filter;
      }
    }
    last.connect(audioContext.destination);
    return level;
  }

  // Called from a gesture: browsers let audio start only then.
  function wakeAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    if (!audio) {
      const audioContext = new AudioContextType();
      audio = { context: audioContext, level: voicing(audioContext), offsetSeconds: null };
    }
    if (audio.context.state !== 'running') audio.context.resume().catch(() => {});
  }

  function scheduleTone(startNs, durationNs, frequencyHz, nowNs) {
    stats.tonesGiven.push({ startNs, durationNs, frequencyHz, nowNs });
    // A suspended context keeps no time: tones given to it would all sound at
    // once when it wakes, so they are dropped instead.
    if (!audio || audio.context.state !== 'running') return;
    const audioContext = audio.context;
    const current = audioContext.currentTime;
    const wanted = current + audioLatencySeconds - nowNs / 1e9;
    if (audio.offsetSeconds === null || Math.abs(audio.offsetSeconds - wanted) > audioResyncSeconds) {
      audio.offsetSeconds = wanted;
    }
    let start = startNs / 1e9 + audio.offsetSeconds;
    const end = start + durationNs / 1e9;
    if (end <= current) return;  // already over on the audio clock
    if (start < current) start = current;
    const oscillator = audioContext.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    oscillator.connect(audio.level);
    oscillator.onended = () => oscillator.disconnect();
    oscillator.start(start);
    oscillator.stop(end);
  }

  // --- Gestures and keys ---------------------------------------------------

  const keyQueue = [];
  let gestureWanted = null;   // resolves the host's wait for a gesture
  let gestureEarly = false;   // a gesture came before the host asked for one
  let running = false;

  function gesture() {
    wakeAudio();
    overlay.hidden = true;
    running = true;
    if (settings.kiosk) {
      // The tap that starts the show is a user's gesture: full screen may follow.
      if (!document.fullscreenElement && screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
      keepAwake();
    } else {
      // The bar's controls join the Tab order, out of sight until wanted; the
      // keys go to the show.
      bar.hidden = false;
      bar.classList.add('idle');
    }
    if (!pageControl(document.activeElement)) canvas.focus({ preventScroll: true });
    if (gestureWanted) {
      const resolve = gestureWanted;
      gestureWanted = null;
      resolve();
    } else {
      gestureEarly = true;
    }
  }

  function showHalted(halted) {
    player.halted = halted;
    showTitle();
    haltedNote.hidden = !halted;
  }

  // The show's stop screen waits for a key.
  function showStopped(stopped) {
    player.stopped = stopped;
    showTitle();
    stoppedNote.hidden = !stopped;
  }

  // --- The player's controls -------------------------------------------------

  const rates = [0.25, 0.5, 1, 2, 4];
  const bar = document.getElementById('player-bar');
  const playButton = document.getElementById('player-play');
  const seekInput = document.getElementById('player-seek');
  const marks = document.getElementById('player-marks');
  const timeText = document.getElementById('player-time');
  const rateSelect = document.getElementById('player-rate');
  const notice = document.getElementById('notice');
  const player = {
    positionNs: 0, lengthNs: 0, paused: false, rate: 1, halted: false, stopped: false, seekingToNs: -1, sceneMarks: '',
  };
  const controlQueue = [];
  let controlValueNow = 0;
  let barTimer = null;
  let noticeTimer = null;

  function ask(control, value = 0) { controlQueue.push({ control, value }); }

  function takeControl() {
    const next = controlQueue.shift();
    if (!next) return controls.none;
    controlValueNow = next.value;
    return controls[next.control];
  }

  function showTitle() {
    document.title = 'dangavilkiai' + (player.seekingToNs >= 0 ? ' [seeking]' : '') +
      (player.paused ? ' [paused]' : '') + (player.halted ? ' [halted]' : '') +
      (player.stopped ? ' [stopped: press a key]' : '') + (player.rate !== 1 ? ` [${player.rate}x]` : '');
  }

  // Minutes, seconds and tenths, or hundredths (paused: each frame tells apart).
  function clockText(ns, hundredths = false) {
    const perSecond = hundredths ? 100 : 10;
    const parts = Math.floor(ns / (1e9 / perSecond));
    const seconds = Math.floor(parts / perSecond);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}.` +
      String(parts % perSecond).padStart(hundredths ? 2 : 1, '0');
  }

  // The bar stays while paused or seeking.
  function barPinned() { return player.paused || player.seekingToNs >= 0; }

  // `sceneMarks`: where the scenes start, in ns; `seekingToNs`: the target of a
  // seek played unseen, or negative.
  function showPlayer(positionNs, lengthNs, paused, rate, sceneMarks, seekingToNs) {
    const pausedChanged = paused !== player.paused || rate !== player.rate || seekingToNs !== player.seekingToNs;
    const wasPinned = barPinned();
    Object.assign(player, { positionNs, lengthNs, paused, rate, seekingToNs });
    if (pausedChanged) {
      showTitle();
      playButton.textContent = paused ? '▶' : '❚❚';
      playButton.title = paused ? 'Play (Ctrl+F6)' : 'Pause (Ctrl+F6)';
      playButton.setAttribute('aria-label', paused ? 'Play' : 'Pause');
      rateSelect.value = String(rate);
      if (!barPinned() && wasPinned) showBar();
      if (!running && !settings.error) {
        overlayText.textContent = seekingToNs >= 0
          ? `Seeking ${clockText(seekingToNs)}… press a key or click to start`
          : 'Press a key or click to start';
      }
    }
    if (!seekDragging) {
      seekInput.max = String(Math.max(1, Math.round(lengthNs / 1e6)));
      seekInput.value = String(Math.round(positionNs / 1e6));
    }
    if (barPinned() && running && !settings.kiosk) {
      bar.hidden = false;
      bar.classList.remove('idle');
    }
    timeText.textContent = seekingToNs >= 0
      ? `seeking ${clockText(seekingToNs, paused)}`
      : `${clockText(positionNs, paused)} / ${clockText(lengthNs)}`;
    seekInput.setAttribute('aria-valuetext', `${clockText(positionNs, paused)} of ${clockText(lengthNs)}`);
    const times = Array.from(sceneMarks).join(',');
    if (times !== player.sceneMarks) {
      player.sceneMarks = times;
      marks.replaceChildren(...Array.from(sceneMarks, (ns) => {
        const mark = document.createElement('span');
        mark.dataset.ns = String(ns);
        return mark;
      }));
    }
    for (const mark of marks.children) mark.style.left = `${(100 * Number(mark.dataset.ns)) / Math.max(lengthNs, 1)}%`;
  }

  function showBar() {
    if (!running || settings.kiosk) return;
    bar.hidden = false;
    bar.classList.remove('idle');
    clearTimeout(barTimer);
    barTimer = setTimeout(() => {
      if (!seekDragging && !bar.matches(':hover') && !barPinned()) bar.classList.add('idle');
    }, 2000);
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, 2500);
  }

  // The run so far as a session, in the page's address: the link plays it again.
  function putSessionLink(text) {
    const query = new URLSearchParams();
    query.set('session', text);
    // The voicing and the picture are the page's, not the session's: the link keeps them.
    const asked = new URLSearchParams(location.search);
    for (const name of ['speaker', 'volume', 'fit', 'look']) if (asked.has(name)) query.set(name, asked.get(name));
    history.replaceState(null, '', `${location.pathname}?${query}`);
    const copied = navigator.clipboard && window.isSecureContext
      ? navigator.clipboard.writeText(location.href).then(() => true, () => false)
      : Promise.resolve(false);
    copied.then((done) => showNotice(done ? 'Link copied: it plays this run again' : 'The address now plays this run again'));
  }

  function changeRate(step) {
    const at = rates.indexOf(player.rate) + step;
    if (at >= 0 && at < rates.length) ask('rate', rates[at]);
  }

  let seekDragging = false;
  playButton.addEventListener('click', () => ask('togglePause'));
  document.getElementById('player-back').addEventListener('click', () => ask('stepBack'));
  document.getElementById('player-on').addEventListener('click', () => ask('stepOn'));
  document.getElementById('player-link').addEventListener('click', () => ask('copyLink'));
  rateSelect.addEventListener('change', () => ask('rate', Number(rateSelect.value)));
  seekInput.addEventListener('input', () => {
    seekDragging = true;
    ask('seek', Number(seekInput.value) * 1e6);
  });
  seekInput.addEventListener('change', () => { seekDragging = false; });
  // On the slider the arrows seek 5 s back or on, Page Up and Page Down 30 s,
  // Home and End to the start and to the run so far.
  const sliderSteps = { ArrowLeft: -5e9, ArrowDown: -5e9, ArrowRight: 5e9, ArrowUp: 5e9, PageDown: -30e9, PageUp: 30e9 };
  seekInput.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    let target;
    if (event.key in sliderSteps) target = player.positionNs + sliderSteps[event.key];
    else if (event.key === 'Home') target = 0;
    else if (event.key === 'End') target = player.lengthNs;
    else return;
    event.preventDefault();
    ask('seek', Math.min(Math.max(target, 0), player.lengthNs));
    showBar();
  });
  // A button clicked with the mouse gives the keys back to the show.
  bar.addEventListener('click', (event) => {
    if (event.detail > 0 && event.target.closest('button')) canvas.focus({ preventScroll: true });
  });
  bar.addEventListener('focusin', showBar);
  screenBox.addEventListener('pointermove', showBar);

  function reportProblem(message) {
    settings.error = message;
    running = false;
    overlayText.textContent = `This address asks for something the page cannot do: ${message}`;
    overlay.hidden = false;
  }

  function awaitGesture(ended) {
    running = false;
    if (settings.error) {
      reportProblem(settings.error);
      return new Promise(() => {});
    }
    if (ended) {
      showStopped(false);
      // A run that ended before start-at showed none of its frames.
      overlayText.textContent = stats.framesPresented === 0 && settings.startAtNs > 0
        ? `The run ends before start-at=${settings.startAtNs / 1e9}: press a key or click to play it from the start.`
        : 'The show has ended. Press a key or click to play it again.';
      overlay.hidden = false;
      bar.hidden = true;
    }
    if (gestureEarly && !ended) {
      gestureEarly = false;
      return Promise.resolve();
    }
    gestureEarly = false;
    return new Promise((resolve) => { gestureWanted = resolve; });
  }

  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'ScrollLock', 'OS']);
  // The page's own controls: a key typed on one is the control's (Enter and
  // Space press it, the arrows move the slider) and never reaches the show.
  function pageControl(element) {
    return element instanceof Element && element.matches('button, input, select');
  }

  window.addEventListener('keydown', (event) => {
    if (event.altKey && event.key === 'Enter') {
      if (!event.repeat) toggleFullscreen();
      event.preventDefault();
      return;
    }
    if (modifierKeys.has(event.key) || (event.key === 'NumLock' && !event.ctrlKey)) return;
    const chord = playerChord(event);
    if (chord) {
      event.preventDefault();
      if (!running || chord === 'ignore') return;
      if (chord === 'slower' || chord === 'faster') changeRate(chord === 'slower' ? -1 : 1);
      else ask(chord);
      showBar();
      return;
    }
    // Tab and Shift+Tab move the focus between the show and the controls.
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return;
    if (pageControl(event.target)) {
      if (event.key === 'Escape') canvas.focus({ preventScroll: true });
      return;
    }
    const key = keyFromEvent(event);
    if (key && !event.metaKey) event.preventDefault();
    if (!running) {
      if (!settings.error) gesture();  // the starting key is not the show's
      return;
    }
    if (key) keyQueue.push(key);
  });
  window.addEventListener('pointerdown', (event) => {
    if (!running && !settings.error) {
      // A click on the overlay leaves the keys with the show, not with the page.
      if (overlay.contains(event.target)) event.preventDefault();
      gesture();
      return;
    }
    wakeAudio();
    // On a touch screen a tap on the picture is a key for the show (a space).
    if (event.pointerType === 'touch' && event.target === canvas && running) {
      keyQueue.push({ kind: kind.character, code: 32 });
      showBar();
    }
  });

  // The kiosk keeps the display awake while it plays (Screen Wake Lock), where
  // the browser allows it; the lock goes when the page is hidden and is taken
  // again when it shows.
  let wakeLock = null;
  async function keepAwake() {
    if (!settings.kiosk || !running || wakeLock || document.visibilityState !== 'visible') return;
    if (!navigator.wakeLock) {
      stats.wakeLock = 'not offered';
      return;
    }
    try {
      wakeLock = await navigator.wakeLock.request('screen');
      stats.wakeLock = 'held';
      wakeLock.addEventListener('release', () => {
        wakeLock = null;
        stats.wakeLock = 'released';
      });
    } catch (error) {
      stats.wakeLock = `refused (${error.name})`;
    }
  }
  document.addEventListener('visibilitychange', keepAwake);
  if (settings.kiosk) document.documentElement.classList.add('kiosk');

  function takeKey() {
    const key = keyQueue.shift();
    return key ? key.kind * 256 + key.code : -1;
  }

  // --- Frames --------------------------------------------------------------

  const stats = {
    firstFrameMs: null, framesPresented: 0, lastIndex: -1, lastTimeNs: 0, palette: [], tonesGiven: [], busyMs: 0,
    aheadMs: 0, playedAheadNs: 0, wakeLock: null,
  };
  let shot = null;
  const captures = [];   // resolves of captureNext(), answered by the next frame

  // A copy of the frame drawn at `drawnAtMs` (the copy itself takes some ms).
  function copyFrame(heap, attributesPointer, palettePointer, index, timeNs) {
    return {
      index,
      timeNs,
      drawnAtMs: performance.now(),
      attributes: Array.from(heap.subarray(attributesPointer, attributesPointer + width * height)),
      palette: Array.from(new Uint32Array(heap.buffer, palettePointer, 16)),
    };
  }

  function drawFrame(heap, rgbaPointer, attributesPointer, palettePointer, index, timeNs) {
    picture.draw(heap.subarray(rgbaPointer, rgbaPointer + width * height * 4));
    if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
    stats.framesPresented += 1;
    stats.lastIndex = index;
    stats.lastTimeNs = timeNs;
    stats.palette = Array.from(new Uint32Array(heap.buffer, palettePointer, 16));
    if (settings.shotNs !== null && !shot && timeNs >= settings.shotNs) {
      shot = copyFrame(heap, attributesPointer, palettePointer, index, timeNs);
    }
    if (captures.length > 0) {
      const frame = copyFrame(heap, attributesPointer, palettePointer, index, timeNs);
      captures.splice(0).forEach((resolve) => resolve(frame));
    }
  }

  // Resolves with 0 at the next animation frame or, with `idleToo`, with the
  // length (ms) of an idle period of the browser's before it, for the run played
  // ahead. The show's own work is the time between coming back from an
  // animation frame and asking for the next; the time after an idle period is
  // the run played ahead's (stats.aheadMs).
  let resumedAtMs = null;
  let frameAsked = null;
  const whenIdle = window.requestIdleCallback || ((call) => setTimeout(() => call({ timeRemaining: () => 4 }), 0));
  const cancelIdle = window.cancelIdleCallback || clearTimeout;
  function awaitAnimationFrame(idleToo) {
    if (resumedAtMs !== null) stats.busyMs += performance.now() - resumedAtMs;
    resumedAtMs = null;
    frameAsked = frameAsked || new Promise((resolve) => requestAnimationFrame(() => {
      frameAsked = null;
      resolve();
    }));
    const frame = frameAsked;
    return new Promise((resolve) => {
      const idle = idleToo ? whenIdle((deadline) => resolve(deadline.timeRemaining())) : null;
      frame.then(() => {
        if (idle !== null) cancelIdle(idle);
        resumedAtMs = performance.now();
        resolve(0);
      });
    });
  }

  // --- The run played ahead and the slider's preview -------------------------

  // In the page's idle time the host plays the run ahead (snapshots of time not
  // yet watched) and makes the preview of the time under the pointer on the seek
  // slider: the exact frame a seek there would show, 160 x 120, drawn over the
  // slider as soon as it is made.
  const previewCanvas = document.createElement('canvas');
  previewCanvas.id = 'player-preview';
  previewCanvas.width = 160;
  previewCanvas.height = 120;
  previewCanvas.hidden = true;
  previewCanvas.setAttribute('aria-hidden', 'true');
  seekInput.parentElement.append(previewCanvas);
  const previewContext = previewCanvas.getContext('2d');
  const previewImage = previewContext.createImageData(previewCanvas.width, previewCanvas.height);
  let previewAskNs = -1;       // asked for, not yet taken by the host
  let previewWanted = false;   // the pointer is over the slider, or drags it
  const previewShown = { timeNs: -1, askedAtMs: 0, shownAtMs: 0 };

  function askPreview(timeNs, share) {
    previewWanted = true;
    previewAskNs = timeNs;
    previewShown.askedAtMs = performance.now();
    previewCanvas.style.left = `${100 * Math.min(1, Math.max(0, share))}%`;
  }

  function previewAtPointer(event) {
    const box = seekInput.getBoundingClientRect();
    const share = Math.min(1, Math.max(0, (event.clientX - box.left) / Math.max(box.width, 1)));
    askPreview(Math.round(share * Number(seekInput.max)) * 1e6, share);
  }

  function endPreview() {
    previewWanted = false;
    previewAskNs = -1;
    previewCanvas.hidden = true;
  }

  seekInput.addEventListener('pointermove', (event) => { if (!seekDragging) previewAtPointer(event); });
  seekInput.addEventListener('pointerleave', () => { if (!seekDragging) endPreview(); });
  seekInput.addEventListener('input', () => {
    askPreview(Number(seekInput.value) * 1e6, Number(seekInput.value) / Math.max(1, Number(seekInput.max)));
  });
  seekInput.addEventListener('change', () => { if (!seekInput.matches(':hover')) endPreview(); });

  function previewAsked() {
    const timeNs = previewAskNs;
    previewAskNs = -1;
    return timeNs;
  }

  function showPreview(heap, rgbPointer, timeNs) {
    if (!previewWanted) return;
    const rgb = heap.subarray(rgbPointer, rgbPointer + previewCanvas.width * previewCanvas.height * 3);
    const rgba = previewImage.data;
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgba[j] = rgb[i];
      rgba[j + 1] = rgb[i + 1];
      rgba[j + 2] = rgb[i + 2];
      rgba[j + 3] = 255;
    }
    previewContext.putImageData(previewImage, 0, 0);
    previewCanvas.hidden = false;
    Object.assign(previewShown, { timeNs, shownAtMs: performance.now() });
  }

  function notePlayedAhead(workMs, playedNs) {
    stats.aheadMs += workMs;
    stats.playedAheadNs = playedNs;
  }

  // --- Offline ---------------------------------------------------------------

  // The service worker keeps the page's files, so that it plays offline once
  // visited. Browsers offer it only to secure origins; elsewhere the page plays
  // on without it.
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    });
  }

  // The module is fetched once the page has painted its overlay, so that the
  // overlay (what a visitor reads first, the page's largest paint) does not wait
  // for it: where the browser tells when the overlay's text was on the screen
  // (its elementtiming), then, or after half a second (a hidden page paints
  // nothing); elsewhere after the next frame.
  let moduleFetched = false;
  const fetchModule = () => {
    if (moduleFetched) return;
    moduleFetched = true;
    const module = document.createElement('script');
    module.src = 'dangavilkiai.js';
    document.head.append(module);
  };
  if (window.PerformanceObserver?.supportedEntryTypes?.includes('element')) {
    new PerformanceObserver((_, observer) => {
      observer.disconnect();
      fetchModule();
    }).observe({ type: 'element', buffered: true });
    setTimeout(fetchModule, 500);
  } else {
    requestAnimationFrame(() => setTimeout(fetchModule));
  }

  window.dvPage = {
    // For the host.
    awaitGesture,
    drawFrame,
    awaitAnimationFrame,
    takeKey,
    scheduleTone,
    seedAsked: () => settings.seed,
    sessionAsked: () => settings.session,
    startAtNsAsked: () => settings.startAtNs,
    takeControl,
    controlValue: () => controlValueNow,
    showPlayer,
    putSessionLink,
    keysAsked: () => settings.keys,
    tourAsked: () => settings.tour,
    loopAsked: () => settings.loop,
    reportProblem,
    showHalted,
    showStopped,
    previewAsked,
    showPreview,
    notePlayedAhead,
    startTimeOfDayNs() {
      if (settings.startNs !== null) return settings.startNs;
      const now = new Date();
      return (((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 + now.getMilliseconds()) * 1e6;
    },
    // For the tests.
    keyFromEvent,
    player,
    stats,
    shot: () => shot,
    captureNext: () => new Promise((resolve) => captures.push(resolve)),
    previewShown,
    // A seek to any time, past the run so far too (the slider reaches only that far).
    seekTo: (timeNs) => ask('seek', timeNs),
  };
})();
