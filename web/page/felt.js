// The browser side of felt-web: draws the table's 80 x 25 cells from the server's messages, sends
// the PC key pairs back, plays the tones, keeps a text copy of the screen for screen readers and
// hands them the table's narration; a seat's own view (/seat) shows and speaks its seat's lines.
// The server decides everything; the page only mirrors it. Messages are binary WebSocket frames
// whose first byte is the kind (web/protocol.md). Loaded from a file (the page tests), the page
// opens no socket: felt.receive() takes the messages and what it would send collects in felt.sent.
'use strict';

(function () {
  const ROWS = 25;
  const COLS = 80;
  const CELLS = ROWS * COLS;
  // Code page 437 as Unicode, one character per code; filled in from console/cp437 by the build.
  const GLYPHS = '@FELT_CP437_GLYPHS@';
  const MAX_KEYS = 16;  // per 'K' message
  const ANNOUNCE_MS = 300;  // a roll or a draw is a burst of updates: announce once it settles
  const VOLUME = 0.08;

  const params = new URLSearchParams(location.search);
  // A seat's own view watches too: it has no keys.
  const seatView = location.pathname.endsWith('/seat') || params.has('seat');
  const watching = location.pathname.endsWith('/watch') || params.has('watch') || seatView;
  const online = location.protocol === 'http:' || location.protocol === 'https:';

  const screenEl = document.getElementById('screen');
  const stateEl = document.getElementById('state');
  const messageEl = document.getElementById('message');
  const viewLinkEl = document.getElementById('view-link');
  const muteEl = document.getElementById('mute');
  const mirrorEl = document.getElementById('mirror');
  const announceEl = document.getElementById('announce');
  const typingEl = document.getElementById('typing');
  const againEl = document.getElementById('again');
  const confirmEl = document.getElementById('confirm');
  const narrationEl = document.getElementById('narration');
  const repeatedEl = document.getElementById('repeated');
  const standingEl = document.getElementById('standing');

  // --- The cells -------------------------------------------------------------------------------

  const codes = new Uint8Array(CELLS).fill(32);
  const attrs = new Uint8Array(CELLS).fill(7);
  const spans = [];
  for (let i = 0; i < CELLS; i++) {
    const s = document.createElement('span');
    s.textContent = ' ';
    s.className = 'f7 b0';
    spans.push(s);
  }
  screenEl.append(...spans);
  const cursorEl = document.createElement('div');
  cursorEl.id = 'cursor';
  cursorEl.hidden = true;
  screenEl.append(cursorEl);
  const cursor = { row: 0, col: 0, visible: false };
  let socket = null;
  let over = false;  // an 'X' came: the session has ended and keys go nowhere

  function className(attr) {
    return 'f' + (attr & 15) + ' b' + ((attr >> 4) & 7) + (attr & 128 ? ' k' : '');
  }

  function setCell(i, code, attr) {
    if (codes[i] !== code) {
      codes[i] = code;
      spans[i].textContent = GLYPHS[code];
    }
    if (attrs[i] !== attr) {
      attrs[i] = attr;
      spans[i].className = className(attr);
    }
  }

  function placeCursor(row, col, visible) {
    cursor.row = Math.min(row, ROWS - 1);
    cursor.col = Math.min(col, COLS - 1);
    cursor.visible = visible !== 0;
    cursorEl.hidden = !cursor.visible;
    cursorEl.style.left = 'calc(var(--cell-w) * ' + cursor.col + ')';
    cursorEl.style.top = 'calc(var(--cell-h) * ' + (cursor.row + 0.8) + ')';
    cursorEl.className = 'f' + (attrs[cursor.row * COLS + cursor.col] & 15);
  }

  function rowText(r) {
    let s = '';
    for (let c = 0; c < COLS; c++) s += GLYPHS[codes[r * COLS + c]];
    return s;
  }

  // --- Fitting the window ----------------------------------------------------------------------

  // The largest cells that fit the stage, keeping the font's shape (an advance wide, ascent plus
  // descent high). Cells are whole device pixels, with the font sized to that width: a box line
  // then ends on a pixel edge and meets the next cell's without a faint seam.
  const ADVANCE = 0.60205, HEIGHT = 1.1641;  // in em, from the font's metrics
  const SHORT = 500, WIDE = 1.8, STRETCH_MAX = 1.5;  // as felt.css's phone held sideways
  function fit() {
    const stage = screenEl.parentElement;
    const dpr = window.devicePixelRatio || 1;
    const w = stage.clientWidth * dpr, h = stage.clientHeight * dpr;  // device pixels
    const heightOf = (cellW) => Math.floor((cellW / ADVANCE) * HEIGHT);
    let cellW = Math.floor(Math.min(w / COLS, (h / ROWS / HEIGHT) * ADVANCE)) + 1;
    while (cellW > 3 && (cellW * COLS > w || heightOf(cellW) * ROWS > h)) cellW--;
    screenEl.style.fontSize = cellW / ADVANCE / dpr + 'px';
    screenEl.style.setProperty('--cell-w', cellW / dpr + 'px');
    screenEl.style.setProperty('--cell-h', heightOf(cellW) / dpr + 'px');
    // A phone held sideways is short and wide: there the shaped screen would fill barely two
    // thirds of the width, so it is drawn wider (by at most half) to fill it.
    let stretch = 1;
    if (innerHeight <= SHORT && innerWidth >= innerHeight * WIDE) {
      stretch = Math.min(STRETCH_MAX, w / (cellW * COLS));
    }
    screenEl.style.transform = stretch > 1 ? 'scaleX(' + stretch + ')' : '';
  }
  window.addEventListener('resize', fit);
  fit();

  // --- The screen reader's copy ----------------------------------------------------------------

  let announced = [];  // the rows as last announced
  let announceTimer = 0;

  function scheduleAnnouncement() {
    if (announceTimer) clearTimeout(announceTimer);
    announceTimer = setTimeout(announce, ANNOUNCE_MS);
  }

  function announce() {
    announceTimer = 0;
    const rows = [];
    for (let r = 0; r < ROWS; r++) rows.push(rowText(r).replace(/\s+$/, ''));
    mirrorEl.textContent = rows.join('\n');
    const changed = rows.filter((row, r) => row !== announced[r] && row.trim() !== '');
    announced = rows;
    // While the table narrates, its sentences say what changed: the lines would say it twice.
    if (changed.length && !narrating()) {
      announceEl.textContent = changed.map((row) => row.trim()).join('\n');
    }
  }

  // --- Narration -------------------------------------------------------------------------------

  // The table's sentences ('N' messages). Once the first one comes (and unless the player has
  // switched narration off), the live region holds each line once, as it comes, and the screen's
  // text copy is hidden from screen readers, so that nothing is read twice. Before it (a program
  // that does not narrate) the copy and its changed lines serve as before. A seat's view narrates
  // from the start, and speaks with the phone's own voice.
  const SEAT_LETTERS = 'ABCDEFGHIJKLMNO';  // craps players A-H, keno cards A-O
  const KEPT_LINES = 100;  // in the live region and for repeating: the last few rounds
  const lines = [];        // the lines heard: { text, interrupt, full, seat, standing }
  const standings = [];    // each seat's latest standing line
  let narrationHeard = seatView;
  let narrationWanted = true;
  // A seat's view hears only its own seat's money: all of it by default.
  let fullDetail = seatView;
  let repeatBack = 0;      // how far back the next repeat goes; each new line starts it again
  let voiceOn = true;      // a seat's view: the phone speaks (else a screen reader reads it)
  let voiceUnlocked = false;

  function narrating() {
    return narrationHeard && narrationWanted;
  }

  // The line in an 'N' message, or null when it is malformed.
  function narrationLine(m) {
    if (m.length < 3 || (m[1] & ~7) !== 0 || (m[2] >= SEAT_LETTERS.length && m[2] !== 255))
      return null;
    let text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(m.subarray(3));
    } catch (e) {
      return null;
    }
    return { text, interrupt: (m[1] & 1) !== 0, full: (m[1] & 2) !== 0,
             seat: m[2] === 255 ? -1 : m[2], standing: (m[1] & 4) !== 0 };
  }

  // Whether a line is said at the chosen detail. The table's page leaves the seats' standing
  // lines to be asked for; a seat's view shows and says its own.
  function says(line) {
    if (line.standing && !seatView) return false;
    return fullDetail || !line.full;
  }

  function hear(line) {
    if (line.text === '') return;
    lines.push(line);
    if (lines.length > KEPT_LINES) lines.shift();
    repeatBack = 0;
    repeatedEl.textContent = '';
    if (!narrationHeard) {
      narrationHeard = true;
      showNarrationMode();
    }
    if (line.standing && line.seat >= 0) {
      standings[line.seat] = line.text;
      if (seatView) standingEl.textContent = line.text;
    }
    if (!narrating() || !says(line)) return;
    // The standing line has its own place on a seat's view: in the log it would be there twice.
    if (!(seatView && line.standing)) {
      const p = document.createElement('p');
      p.textContent = line.text;
      narrationEl.append(p);
      while (narrationEl.childElementCount > KEPT_LINES) narrationEl.firstElementChild.remove();
      if (seatView) p.scrollIntoView({ block: 'nearest' });
    }
    speak(line.text, line.interrupt);
  }

  function showNarrationMode() {
    const on = narrating();
    document.getElementById('narration-keys').hidden = !narrationHeard;
    document.getElementById('narrate').hidden = seatView;
    for (const el of [mirrorEl, announceEl]) {
      if (on) el.setAttribute('aria-hidden', 'true');
      else el.removeAttribute('aria-hidden');
    }
    if (on) announceEl.textContent = '';
    else narrationEl.textContent = '';
    narrateEl.textContent = narrationWanted ? 'narration on' : 'narration off';
    narrateEl.setAttribute('aria-pressed', String(narrationWanted));
    detailEl.textContent = fullDetail ? 'detail: full' : 'detail: brief';
    detailEl.setAttribute('aria-pressed', String(fullDetail));
  }

  // Says `text` on request (repeat, a switch's new state), apart from the log.
  function sayNow(text) {
    repeatedEl.textContent = '';
    // A new node, even for the same words twice: screen readers announce an addition.
    const p = document.createElement('p');
    p.textContent = text;
    repeatedEl.append(p);
    speak(text, true);
  }

  // The last line said again; each further press goes one line further back.
  function repeat() {
    const said = lines.filter(says);
    if (!said.length) return;
    const i = Math.max(0, said.length - 1 - repeatBack);
    repeatBack = Math.min(repeatBack + 1, said.length - 1);
    sayNow(said[i].text);
  }

  function toggleDetail() {
    fullDetail = !fullDetail;
    showNarrationMode();
    sayNow(fullDetail ? 'Full detail: every seat\'s money' : 'Brief: results and prompts');
  }

  function toggleNarration() {
    narrationWanted = !narrationWanted;
    showNarrationMode();
    if (!narrationWanted) announce();
    sayNow(narrationWanted ? 'Narration on' : 'Narration off: the screen\'s changed lines');
  }

  // The phone's own speech, with the voice, rate and language its owner chose.
  function speak(text, now) {
    if (!seatView || !voiceOn || !('speechSynthesis' in window)) return;
    if (now) speechSynthesis.cancel();
    speechSynthesis.speak(new SpeechSynthesisUtterance(text));
  }

  // Phones speak only after a touch: the first one lets them (and says nothing).
  function unlockVoice() {
    if (voiceUnlocked || !seatView) return;
    voiceUnlocked = true;
    document.getElementById('speak-hint').hidden = true;
    if ('speechSynthesis' in window) speechSynthesis.speak(new SpeechSynthesisUtterance(''));
  }

  // Where every seat stands (a seat's view: its own), on request.
  function sayStandings() {
    const known = standings.filter((text) => text);
    sayNow(known.length ? known.join(' ') : 'No bank known yet');
  }

  function toggleVoice() {
    setVoice(!voiceOn);
  }

  function setVoice(on) {
    voiceOn = on;
    if (!voiceOn && 'speechSynthesis' in window) speechSynthesis.cancel();
    voiceEl.textContent = voiceOn ? 'voice on' : 'voice off';
    voiceEl.setAttribute('aria-pressed', String(voiceOn));
    // The phone's voice or the screen reader, never both.
    const live = voiceOn ? 'off' : 'polite';
    narrationEl.setAttribute('aria-live', live);
    standingEl.setAttribute('aria-live', live);
  }

  const narrateEl = document.getElementById('narrate');
  const detailEl = document.getElementById('detail');
  const voiceEl = document.getElementById('voice');
  for (const [el, act] of [[narrateEl, toggleNarration], [detailEl, toggleDetail],
                           [document.getElementById('repeat'), repeat],
                           [document.getElementById('banks'), sayStandings],
                           [voiceEl, toggleVoice]]) {
    el.addEventListener('mousedown', (e) => e.preventDefault());  // keep the keyboard's focus
    el.addEventListener('click', act);
  }

  // Alt and a letter, which the tables never read: the narration's own keys while it is heard.
  function narrationKey(e) {
    if (!narrationHeard || !e.altKey || e.ctrlKey || e.metaKey ||
        (e.getModifierState && e.getModifierState('AltGraph'))) {
      return false;
    }
    const act = { KeyR: repeat, KeyV: toggleDetail, KeyB: sayStandings,
                  KeyN: seatView ? null : toggleNarration }[e.code];
    if (!act) return false;
    act();
    return true;
  }

  // --- Seat links ------------------------------------------------------------------------------

  // The controlling page hands each player the link to their seat's own view.
  const seatsEl = document.getElementById('seats');
  const seatsButtonEl = document.getElementById('seats-button');

  function showSeatLinks(text) {
    const list = document.getElementById('seat-links');
    list.textContent = '';
    text.split('\n').slice(0, SEAT_LETTERS.length).forEach((link, seat) => {
      const item = document.createElement('li');
      const a = document.createElement('a');
      a.textContent = 'seat ' + SEAT_LETTERS[seat];
      a.target = '_blank';
      a.rel = 'noopener';
      try {
        const url = new URL(link, location.href);
        if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
        url.searchParams.set('seat', String(seat));  // the view's own title; the token decides
        a.href = url.href;
      } catch (e) {
        return;
      }
      const shown = document.createElement('span');
      shown.textContent = ' ' + a.href;
      item.append(a, shown);
      list.append(item);
    });
    seatsButtonEl.hidden = list.childElementCount === 0;
  }

  function showSeats(open) {
    seatsEl.hidden = !open;
    seatsButtonEl.setAttribute('aria-expanded', String(open));
  }
  seatsButtonEl.addEventListener('click', () => showSeats(seatsEl.hidden));
  document.getElementById('seats-close').addEventListener('click', () => showSeats(false));

  // --- Sound -----------------------------------------------------------------------------------

  // Browsers start audio only after a click or a key; tones before that are not played.
  let audio = null;
  let muted = false;
  const tones = [];  // oscillators scheduled or sounding, with what they play

  function wakeAudio() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context();
    }
    if (audio.state === 'suspended') audio.resume();
  }

  function playTone(hertz, delayMs, lengthMs) {
    if (!audio || muted || hertz < 20 || hertz > 20000 || lengthMs === 0) return;
    const start = audio.currentTime + delayMs / 1000;
    const end = start + lengthMs / 1000;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = hertz;
    gain.gain.value = VOLUME;
    osc.connect(gain).connect(audio.destination);
    const tone = { osc, hertz, start, end };
    tones.push(tone);
    osc.onended = () => {
      const i = tones.indexOf(tone);
      if (i >= 0) tones.splice(i, 1);
    };
    osc.start(start);
    osc.stop(end);
  }

  function stopTones() {
    for (const t of tones.splice(0)) {
      try { t.osc.stop(); } catch (e) { /* not started yet */ }
      t.osc.disconnect();
    }
  }

  muteEl.addEventListener('mousedown', (e) => e.preventDefault());
  muteEl.addEventListener('click', () => {
    muted = !muted;
    if (muted) stopTones();
    muteEl.textContent = muted ? 'sound off' : 'sound on';
    muteEl.setAttribute('aria-pressed', String(muted));
  });

  // --- Messages from the server ----------------------------------------------------------------

  const felt = {
    ready: false,      // a whole screen has arrived
    connected: false,  // the socket is open
    reconnecting: false,  // the connection dropped and the page is opening it again
    lastMessageAt: 0,  // performance.now() of the last message
    watching,
    sent: [],          // offline only: the messages the page would have sent
    cells() {
      const out = [];
      for (let i = 0; i < CELLS; i++) out.push([codes[i], attrs[i]]);
      return out;
    },
    text() {
      const rows = [];
      for (let r = 0; r < ROWS; r++) rows.push(rowText(r));
      return rows.join('\n');
    },
    cursor() { return Object.assign({}, cursor); },
    tones() { return tones.map((t) => ({ hertz: t.hertz, start: t.start, end: t.end })); },
    heard() { return lines.map((l) => Object.assign({}, l)); },  // the narration lines kept
    receive,
    sendKeys,
  };
  window.felt = felt;

  const decoder = new TextDecoder('utf-8');

  function showState(text, ended) {
    stateEl.textContent = text;
    stateEl.classList.toggle('over', !!ended);
  }

  // Applies one message; a malformed one is dropped whole (a cell is never half written).
  function receive(buffer) {
    const m = new Uint8Array(buffer);
    if (m.length === 0) return false;
    felt.lastMessageAt = performance.now();
    const kind = String.fromCharCode(m[0]);
    const v = new DataView(m.buffer, m.byteOffset, m.byteLength);
    switch (kind) {
      case 'S': {
        if (m.length !== 4 + 2 * CELLS) return false;
        for (let i = 0; i < CELLS; i++) setCell(i, m[4 + 2 * i], m[5 + 2 * i]);
        placeCursor(m[1], m[2], m[3]);
        felt.ready = true;
        scheduleAnnouncement();
        return true;
      }
      case 'C': {
        // Check every run first, then apply them.
        if (m.length < 4) return false;
        let p = 4;
        while (p < m.length) {
          if (p + 3 > m.length) return false;
          const row = m[p], col = m[p + 1], n = m[p + 2];
          if (row >= ROWS || col >= COLS || n < 1 || col + n > COLS || p + 3 + 2 * n > m.length)
            return false;
          p += 3 + 2 * n;
        }
        p = 4;
        while (p < m.length) {
          const first = m[p] * COLS + m[p + 1], n = m[p + 2];
          for (let k = 0; k < n; k++) setCell(first + k, m[p + 3 + 2 * k], m[p + 4 + 2 * k]);
          p += 3 + 2 * n;
        }
        placeCursor(m[1], m[2], m[3]);
        scheduleAnnouncement();
        return true;
      }
      case 'T':
        if (m.length !== 11) return false;
        playTone(v.getUint16(1, true), v.getUint32(3, true), v.getUint32(7, true));
        return true;
      case 'Q':
        stopTones();
        return true;
      case 'N': {
        const line = narrationLine(m);
        if (!line) return false;
        hear(line);
        return true;
      }
      case 'P':
        if (watching) return false;
        showSeatLinks(decoder.decode(m.subarray(1)));
        return true;
      case 'M':
        messageEl.textContent = decoder.decode(m.subarray(1));
        return true;
      case 'X':
        messageEl.textContent = decoder.decode(m.subarray(1));
        if (seatView) speak(messageEl.textContent, false);
        showState('session over', true);
        over = true;
        stopTones();
        endSession();
        return true;
      case 'V': {
        const link = decoder.decode(m.subarray(1));
        if (!watching) showViewLink(link);
        rememberSession(link);
        return true;
      }
      case 'R':
        rememberResumeKey(decoder.decode(m.subarray(1)));
        return true;
      default:
        return false;
    }
  }

  // No keys any more: the key bar goes, and a new load of this control link starts a session.
  function endSession() {
    closeConfirm();
    document.body.classList.add('over');
    if (watching) return;
    againEl.href = location.href;
    againEl.hidden = false;
  }

  // Only a web address becomes a link; anything else is shown as text.
  function showViewLink(text) {
    viewLinkEl.hidden = false;
    viewLinkEl.textContent = 'view: ' + text;
    try {
      const url = new URL(text, location.href);
      if (url.protocol === 'http:' || url.protocol === 'https:') viewLinkEl.href = url.href;
      else viewLinkEl.removeAttribute('href');
    } catch (e) {
      viewLinkEl.removeAttribute('href');
    }
  }

  // --- The connection --------------------------------------------------------------------------

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(scheme + '//' + location.host + '/ws' + socketSearch());
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      felt.connected = true;
      connectionBack();
      showState(watching ? 'watching' : 'connected');
    };
    socket.onmessage = (e) => {
      if (e.data instanceof ArrayBuffer) receive(e.data);
    };
    socket.onclose = connectionLost;
  }

  // --- Reconnecting ----------------------------------------------------------------------------

  // A dropped connection (a phone's Wi-Fi blinking) does not end the table: the page opens it
  // again, waiting longer after each failure, to the same session, and the server sends the whole
  // screen. Keys typed meanwhile are dropped, not sent late. Only the server's 'X' (the session
  // is over) or a refusal of what the page sent ends the trying.
  const RETRY_FIRST_MS = 250;
  const RETRY_MAX_MS = 8000;
  let sessionNumber = null;  // the session this page shows, from its view link
  let resumeKey = null;      // the controlling page's: takes its session back at once
  let retryMs = RETRY_FIRST_MS;
  let retryTimer = 0;

  function rememberSession(link) {
    try {
      const s = new URL(link, location.href).searchParams.get('s');
      if (s && /^[0-9]+$/.test(s)) sessionNumber = s;
    } catch (e) { /* not a link: nothing to remember */ }
  }

  function rememberResumeKey(key) {
    if (/^[0-9a-f]+$/.test(key)) resumeKey = key;
  }

  // The page's own parameters, naming its session (and for the controlling page, proving it is
  // the same page) once it has one.
  function socketSearch() {
    if (sessionNumber === null) return location.search;
    const p = new URLSearchParams(location.search);
    p.set('s', sessionNumber);
    if (resumeKey !== null && !watching) p.set('r', resumeKey);
    return '?' + p.toString();
  }

  function connectionLost(e) {
    felt.connected = false;
    if (over) return;
    if (e.code === 1008 || e.code === 1009) {  // what the page sent was refused
      showState('disconnected', true);
      if (e.reason) messageEl.textContent = e.reason;
      return;
    }
    felt.reconnecting = true;
    showState('reconnecting');
    retryTimer = setTimeout(retryNow, retryMs);
    retryMs = Math.min(retryMs * 2, RETRY_MAX_MS);
  }

  function retryNow() {
    if (retryTimer) clearTimeout(retryTimer);
    retryTimer = 0;
    if (!over && !felt.connected) connect();
  }

  function connectionBack() {
    felt.reconnecting = false;
    retryMs = RETRY_FIRST_MS;
  }

  // The network is back: no need to wait out the pause.
  window.addEventListener('online', () => {
    if (felt.reconnecting && retryTimer) retryNow();
  });

  // --- Keys ------------------------------------------------------------------------------------

  let pending = [];  // [code, scan] pairs not yet sent

  function sendKeys(pairs) {
    if (watching || over || (online && !felt.connected)) return;
    pending.push(...pairs);
    queueMicrotask(flushKeys);
  }

  function flushKeys() {
    while (pending.length) {
      const batch = pending.splice(0, MAX_KEYS);
      const m = new Uint8Array(1 + 2 * batch.length);
      m[0] = 'K'.charCodeAt(0);
      batch.forEach(([code, scan], i) => { m[1 + 2 * i] = code; m[2 + 2 * i] = scan; });
      if (!online) felt.sent.push(Array.from(m));
      else if (socket && socket.readyState === WebSocket.OPEN) socket.send(m);
    }
  }

  // Keys without a character: the PC keyboard BIOS pairs.
  const NAMED = {
    Escape: [27, 1], Enter: [13, 28], Backspace: [8, 14],
    Home: [0, 71], ArrowUp: [0, 72], PageUp: [0, 73], ArrowLeft: [0, 75], ArrowRight: [0, 77],
    End: [0, 79], ArrowDown: [0, 80], PageDown: [0, 81], Insert: [0, 82], Delete: [0, 83],
  };

  // The PC pair of a browser key, or null for a key the games do not know.
  function pcKey(e) {
    if (e.metaKey) return null;
    const fn = /^F([1-9]|10)$/.exec(e.key);
    if (fn) return e.ctrlKey || e.altKey ? null : [0, 58 + Number(fn[1])];
    if (e.key === 'Tab') return e.shiftKey ? [0, 15] : [9, 15];
    if (e.key in NAMED) return e.ctrlKey || e.altKey ? null : NAMED[e.key];
    if (e.ctrlKey && !e.altKey) {
      // Ctrl+letter by the key's place, so that it works whatever the layout's letters are.
      const letter = /^Key([A-Z])$/.exec(e.code);
      return letter ? [letter[1].charCodeAt(0) - 64, 0] : null;
    }
    if (e.key === ' ') return [32, 57];
    // A printable character (AltGr's characters included); the games read ASCII only.
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      return c > 32 && c < 127 ? [c, 0] : null;
    }
    return null;
  }

  // The key bar's reset is one tap from the totals of the whole evening: the page asks first.
  // A keyboard's own Shift+Tab goes straight to the table, as at a terminal.
  let confirming = null;  // the key pair waiting for the answer

  function askFirst(pair) {
    confirming = pair;
    confirmEl.hidden = false;
  }

  function closeConfirm() {
    confirming = null;
    confirmEl.hidden = true;
  }

  function answerConfirm(yes) {
    const pair = confirming;
    closeConfirm();
    if (yes && pair) sendKeys([pair]);
  }

  for (const [id, yes] of [['confirm-yes', true], ['confirm-no', false]]) {
    const b = document.getElementById(id);
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => answerConfirm(yes));
  }

  document.addEventListener('keydown', (e) => {
    wakeAudio();
    unlockVoice();
    if (narrationKey(e)) {
      e.preventDefault();
      return;
    }
    if (confirming) {
      // Y or N answers the page's question; nothing reaches the table meanwhile.
      e.preventDefault();
      if (e.key === 'y' || e.key === 'Y') answerConfirm(true);
      else if (e.key === 'n' || e.key === 'N' || e.key === 'Escape') answerConfirm(false);
      return;
    }
    if (e.target === typingEl || e.isComposing) return;
    const pair = pcKey(e);
    if (!pair || watching) return;
    e.preventDefault();
    sendKeys([pair]);
  });
  document.addEventListener('pointerdown', wakeAudio);
  document.addEventListener('pointerdown', unlockVoice);

  for (const b of document.querySelectorAll('#keys button[data-key]')) {
    b.addEventListener('mousedown', (e) => e.preventDefault());  // keep the keyboard's focus
    b.addEventListener('click', () => {
      wakeAudio();
      const pair = b.dataset.key.split(',').map(Number);
      if ('confirm' in b.dataset) askFirst(pair);
      else sendKeys([pair]);
    });
  }

  // Phones: a text box brings up the on-screen keyboard; what is typed into it is sent as keys.
  document.getElementById('type').addEventListener('click', () => typingEl.focus());
  typingEl.addEventListener('keydown', (e) => {
    const pair = pcKey(e);
    if (pair && e.key.length !== 1) {
      e.preventDefault();
      sendKeys([pair]);
    }
  });
  typingEl.addEventListener('input', () => {
    const pairs = [];
    for (const ch of typingEl.value) {
      const c = ch.charCodeAt(0);
      if (c === 32) pairs.push([32, 57]);
      else if (c > 32 && c < 127) pairs.push([c, 0]);
    }
    typingEl.value = '';
    sendKeys(pairs);
  });

  // --- Encryption ------------------------------------------------------------------------------

  // Over plain http to another machine, the links' tokens and the keys cross the network as
  // they are: the page says so beside the links.
  function showWhetherEncrypted() {
    const loopback = /^(localhost|127\.[0-9.]+|\[::1\])$/i.test(location.hostname);
    document.getElementById('plain').hidden = location.protocol !== 'http:' || loopback;
  }

  // --- Start -----------------------------------------------------------------------------------

  showWhetherEncrypted();

  if (watching) document.body.classList.add('watching');
  if (seatView) {
    document.body.classList.add('seat');
    document.getElementById('seat-view').hidden = false;
    voiceEl.hidden = false;
    setVoice(true);
    const n = Number(params.get('seat'));
    const letter = Number.isInteger(n) && n >= 0 && n < SEAT_LETTERS.length ? SEAT_LETTERS[n] : '';
    document.getElementById('seat-name').textContent = letter ? 'Seat ' + letter : 'Your seat';
    document.title = letter ? 'felt: seat ' + letter : 'felt: your seat';
  }
  showNarrationMode();
  showState(watching ? 'watching' : online ? 'connecting' : 'offline');
  if (online) connect();
  announce();
})();
