// The page around the game: one game per browser (a Web Lock, handed over between tabs), the data
// folder kept in IndexedDB and written back after each save, the program's three files loaded
// with one progress line and checked, the game paused while the phone is held sideways or the
// page is hidden, the safe area and a pixel ratio the frames can keep handed to the game, and
// every reason the game cannot start said on the page.
'use strict';
(function () {
  const DataFolder = '/data';  // platform/web/WebPage.h: PageDataFolder
  const LockName = 'kelvarro-game';
  // Emscripten's IDBFS layout, so that a store written by an earlier page still opens.
  const DbVersion = 21, StoreName = 'FILE_DATA';
  // Which tab last claimed the store. It has no timestamp, so IDBFS's index never lists it.
  const OwnerKey = '#owner';
  const TakeOverFlag = 'kelvarro-take-over';
  const Files = ['kelvarro.js', 'kelvarro.wasm', 'kelvarro.data'];
  const BuildPrefix = 'kelvarro-build-';  // the offline copy's caches, one per build (sw.js)
  const tab = (self.crypto && crypto.randomUUID) ? crypto.randomUUID()
    : String(Date.now()) + Math.random().toString(16).slice(2);

  const statusBox = document.getElementById('status');
  const notice = document.getElementById('notice');
  const canvas = document.getElementById('canvas');
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());

  // ---- What the page says ----------------------------------------------------------------

  // One line over the whole page, with at most one button and the program's own output.
  function show(text, button, output) {
    statusBox.replaceChildren();
    const line = document.createElement('div');
    line.id = 'line';
    line.textContent = text;
    statusBox.append(line);
    if (output) {
      const pre = document.createElement('pre');
      pre.textContent = output;
      statusBox.append(pre);
    }
    if (button) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = button.label;
      b.addEventListener('click', button.action, { once: true });
      statusBox.append(b);
    }
    statusBox.hidden = false;
  }

  const notices = [];  // what was said over the game, for tests
  let noticeTimer = null;
  function tell(text, ms = 10000) {
    notices.push(text);
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, ms);
  }

  // ---- The program's flags, from the address ---------------------------------------------

  // ?autoplay&levels=3&seed=7 is --autoplay --levels 3 --seed 7. Names are letters, digits and
  // dashes; each value is one argument, never split or interpreted. The program itself refuses
  // what has no meaning in a page.
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (!/^[a-z0-9][a-z0-9-]*$/.test(name)) continue;
    args.push('--' + name);
    if (value !== '') args.push(value);
  }

  // ---- The canvas's backing store --------------------------------------------------------

  // SDL sizes the canvas at the device's pixel ratio; the page gives it a ratio of its own. At
  // most 2: above it a phone fills 2.25 times the pixels for lines and text that look the same at
  // arm's length (tests may set another cap). Lower while frames come late although the page's
  // own work is short, so that the pixels to fill are what holds the frames up: a step of a
  // quarter at a time, never below 1, never back up in the same visit. Text is drawn at the
  // canvas's resolution, whatever it is, never scaled inside it.
  const cap = window.kelvarroMaxPixelRatio || 2;
  const ratio = Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio')
    || Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  const deviceRatio = () => (ratio && ratio.get ? ratio.get.call(window) : 1);
  let ratioLimit = Infinity;
  const pixelRatio = () => Math.min(deviceRatio(), cap, ratioLimit);
  if (ratio && ratio.get)
    Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: pixelRatio });

  // The page's frames: their intervals, and the work of the game's callback in each, judged
  // every two seconds of play (the first two, loading, aside). A frame is late past 25 ms, a 60 Hz
  // screen's frame and a half; the page's work is short under 8 ms, half such a frame; the ratio
  // goes down after two judgements in a row found over one frame in twenty late.
  const frames = { intervals: [], work: [], last: 0, since: 0, judged: 0, lateRuns: 0 };
  const nativeFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => nativeFrame((t) => {
    const start = performance.now();
    try { callback(t); } finally { noteFrame(t, performance.now() - start); }
  });
  function noteFrame(t, work) {
    if (phase !== 'running' || covered()) { frames.last = frames.since = 0; return; }
    if (frames.last) {
      frames.intervals.push(t - frames.last);
      frames.work.push(work);
    }
    frames.last = t;
    if (!frames.since) frames.since = t;
    if (t - frames.since < 2000) return;
    frames.since = t;
    const intervals = frames.intervals.splice(0), works = frames.work.splice(0);
    if (frames.judged++ === 0 || intervals.length < 20) return;
    const late = intervals.filter((i) => i > 25).length / intervals.length;
    const meanWork = works.reduce((a, b) => a + b, 0) / works.length;
    // Two judgements in a row: a moment's hitch (another program busy) lowers nothing.
    frames.lateRuns = late > 0.05 && meanWork < 8 ? frames.lateRuns + 1 : 0;
    const now = pixelRatio();
    if (frames.lateRuns < 2 || now <= 1) return;
    frames.lateRuns = 0;
    ratioLimit = Math.max(1, now - 0.25);
    console.log(`kelvarro: ${Math.round(late * 100)} % of the frames came late: drawing at a pixel `
      + `ratio of ${ratioLimit}`);
    window.dispatchEvent(new Event('resize'));  // SDL sizes the canvas again
  }

  // ---- Sound -----------------------------------------------------------------------------

  // Browsers keep audio silent until the player touches the page: resume every audio context
  // the game made on the first touch, click or key. While the game is covered (held sideways)
  // or the page hidden, the page holds every running context and resumes those it held after.
  const contexts = [];
  const heldAudio = new Set();
  const Native = window.AudioContext || window.webkitAudioContext;
  if (Native) {
    const Recorded = function (...a) {
      const c = new Native(...a);
      contexts.push(c);
      if (stopped || covered()) holdAudio(true);
      return c;
    };
    Recorded.prototype = Native.prototype;
    window.AudioContext = window.webkitAudioContext = Recorded;
    const resume = () => {
      if (stopped || covered()) return;
      for (const c of contexts) if (c.state === 'suspended') c.resume();
    };
    for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown'])
      window.addEventListener(type, resume, { capture: true, passive: true });
  }
  function holdAudio(hold) {
    for (const c of contexts) {
      if (hold && c.state === 'running') {
        heldAudio.add(c);
        c.suspend();
      } else if (!hold && heldAudio.has(c)) {
        heldAudio.delete(c);
        if (!stopped) c.resume();
      }
    }
  }

  // ---- What covers the game ---------------------------------------------------------------

  // Landscape on a phone would shrink the portrait game to a thin column: a page asks for the
  // phone to be turned upright, and the game waits beneath it as under an advertisement. A
  // hidden page (another tab or app, the screen off) pauses it too. The game hears of both at
  // once (kelvarro_page_state) and goes on where it was once it shows again.
  const turn = document.getElementById('turn');
  const sideways = matchMedia('(orientation: landscape) and (max-height: 560px) and (pointer: coarse)');
  const covered = () => sideways.matches || document.hidden;
  let runtimeReady = false;
  function pageState() {
    turn.hidden = !sideways.matches;
    holdAudio(covered() || stopped);
    if (runtimeReady && !stopped) Module._kelvarro_page_state(sideways.matches ? 1 : 0, document.hidden ? 1 : 0);
  }
  sideways.addEventListener('change', pageState);
  document.addEventListener('visibilitychange', pageState);

  // The safe area (a notch, rounded corners, a gesture bar) as the page's CSS sees it, read from
  // an element padded by it, in CSS pixels; the game keeps its controls and HUD inside.
  const safeArea = document.createElement('div');
  safeArea.style.cssText = 'position: fixed; inset: 0; visibility: hidden; pointer-events: none; '
    + 'padding: env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) '
    + 'env(safe-area-inset-left);';
  document.body.append(safeArea);
  function handInsets() {
    if (!runtimeReady || stopped) return;
    const s = getComputedStyle(safeArea);
    const px = (v) => parseFloat(v) || 0;
    Module._kelvarro_page_insets(px(s.paddingLeft), px(s.paddingBottom), px(s.paddingRight), px(s.paddingTop));
  }
  // Its content box shrinks as the insets grow: a change of the insets is a change of its size.
  if (window.ResizeObserver) new ResizeObserver(handInsets).observe(safeArea);
  window.addEventListener('resize', handInsets);

  // ---- The store: the data folder in IndexedDB -------------------------------------------

  const store = {
    db: null,
    ready: false,      // the folder was filled from the store (or there is none to fill it from)
    available: !!window.indexedDB,
    unread: false,     // the store could not be read: it must not be written over
    owner: undefined,  // the owner record this tab expects to find (the one it last wrote)
    moved: false,      // another tab has the game: this tab writes nothing more
    busy: false, pending: false, synced: 0, failures: 0, failing: false, told: false,
    retry: null,
    transaction: null,  // the one under way
    frozen: false,      // the browser froze the page: it must hold no transaction meanwhile
  };

  class Moved extends Error {}

  function openDb() {
    if (store.db) return Promise.resolve(store.db);
    return new Promise((resolve, reject) => {
      const req = indexedDB.open(DataFolder, DbVersion);
      req.onupgradeneeded = () => {
        const db = req.result;
        const files = db.objectStoreNames.contains(StoreName)
          ? req.transaction.objectStore(StoreName) : db.createObjectStore(StoreName);
        if (!files.indexNames.contains('timestamp'))
          files.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = () => {
        const db = req.result;
        // Closed by the browser (the site's data cleared) or asked to close for an upgrade:
        // the next copy opens it again.
        db.onclose = () => {
          console.warn('kelvarro: the browser closed the store (its data cleared?)');
          if (store.db === db) store.db = null;
        };
        db.onversionchange = () => { db.close(); if (store.db === db) store.db = null; };
        store.db = db;
        resolve(db);
      };
      req.onerror = (e) => { e.preventDefault(); reject(req.error); };
      req.onblocked = () => reject(new Error('the store is held open by an older page'));
    });
  }

  // Forgets the connection after a failure, so the next attempt opens a new one.
  function dropDb() {
    try { store.db?.close(); } catch { /* already closed */ }
    store.db = null;
  }

  // Runs `body(objectStore, transaction)` in one transaction; resolves with what `body` left in
  // `result` once the transaction has committed, rejects when it aborts for any reason.
  async function transact(mode, body, timeoutMs = 15000) {
    const db = await openDb();
    return new Promise((resolve, reject) => {
      let tx;
      try { tx = db.transaction([StoreName], mode); } catch (e) { reject(e); return; }
      const state = { result: undefined, error: null };
      const timer = setTimeout(() => {
        state.error = new Error('the store did not answer');
        try { tx.abort(); } catch { /* finished meanwhile */ }
      }, timeoutMs);
      store.transaction = tx;
      tx.oncomplete = () => { clearTimeout(timer); store.transaction = null; resolve(state.result); };
      tx.onabort = () => {
        clearTimeout(timer);
        store.transaction = null;
        reject(state.error || tx.error || new Error('the write was abandoned'));
      };
      state.fail = (error) => {
        if (!state.error) state.error = error;
        try { tx.abort(); } catch { /* aborted already */ }
      };
      // A request's handler that throws (a put refused at once) fails the copy, not the page.
      state.guard = (handler) => (...a) => { try { handler(...a); } catch (e) { state.fail(e); } };
      try { body(tx.objectStore(StoreName), state); } catch (e) { state.fail(e); }
    });
  }

  // All records of the store: the files and folders, and the owner record.
  function readAll(files, state, then) {
    const entries = [];
    const cursor = files.openCursor();
    cursor.onsuccess = state.guard(() => {
      const c = cursor.result;
      if (!c) { then(entries); return; }
      entries.push({ path: c.key, entry: c.value });
      c.continue();
    });
    cursor.onerror = (e) => { e.preventDefault(); state.fail(cursor.error); };
  }

  // Claims the store for this tab and reads it, in one transaction: no other tab can write
  // between what this tab loads and what it later writes back. A store held by a tab frozen
  // in the middle of a copy does not answer: the read gives up after a few seconds.
  function claimAndRead(owner) {
    return transact('readwrite', (files, state) => {
      files.put(owner, OwnerKey);
      readAll(files, state, (entries) => { state.result = entries; });
    }, 5000);
  }

  // Without room even for the claim (a full disk): read only, and claim at the first write.
  function readOnly() {
    return transact('readonly', (files, state) => {
      readAll(files, state, (entries) => { state.result = entries; });
    }, 5000);
  }

  function fillFolder(entries) {
    const FS = Module.FS;
    const files = entries.filter((e) => e.path !== OwnerKey && e.entry && e.entry.timestamp);
    files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));  // folders first
    for (const { path, entry } of files) {
      if (!path.startsWith(DataFolder + '/')) continue;
      if (FS.isDir(entry.mode)) {
        try { FS.mkdir(path, entry.mode); } catch { /* there already */ }
      } else if (FS.isFile(entry.mode)) {
        FS.writeFile(path, entry.contents, { canOwn: true });
      } else {
        continue;
      }
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.timestamp, entry.timestamp);
    }
    const owner = entries.find((e) => e.path === OwnerKey);
    return owner ? owner.entry : undefined;
  }

  async function readStore() {
    if (!store.available) return;
    for (let attempt = 1; attempt <= 3; attempt++) {
      try {
        const owner = { tab, at: Date.now() };
        fillFolder(await claimAndRead(owner));
        store.owner = owner;
        return;
      } catch (e) {
        console.warn(`kelvarro: claiming the store failed (attempt ${attempt}):`, e);
        dropDb();
      }
      try {
        store.owner = fillFolder(await readOnly());
        return;
      } catch (e) {
        console.warn(`kelvarro: reading the store failed (attempt ${attempt}):`, e);
        dropDb();
      }
    }
    // The game starts on a fresh profile; what the store holds stays as it is.
    store.unread = true;
  }

  // The data folder as the store keeps it: path -> { timestamp, mode, contents }.
  function localEntries() {
    const FS = Module.FS;
    const out = new Map();
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          out.set(path, { timestamp: stat.mtime, mode: stat.mode });
          walk(path);
        } else if (FS.isFile(stat.mode)) {
          out.set(path, { timestamp: stat.mtime, mode: stat.mode, path });
        }
      }
    };
    walk(DataFolder);
    return out;
  }

  // One copy of the data folder to the store, in one transaction: what changed is written, what
  // is gone is removed, all or nothing, so the store always holds one whole save. It is written
  // only while the store's owner record is the one this tab loaded or last wrote (no other tab
  // has claimed or written it since), or when there is none (the site's data was cleared, and
  // the whole folder goes back in).
  function writeStore() {
    const FS = Module.FS;
    const local = localEntries();
    const next = { tab, at: Date.now() };
    return transact('readwrite', (files, state) => {
      const owner = files.get(OwnerKey);
      owner.onsuccess = state.guard(() => {
        const current = owner.result;
        const expected = store.owner;
        if (store.unread && current) {
          state.fail(new Error('the store holds a profile this page could not read'));
          return;
        }
        if (current && !(expected && current.tab === expected.tab && current.at === expected.at)) {
          state.fail(new Moved('another tab has written the store since'));
          return;
        }
        const remote = new Map();
        const keys = files.index('timestamp').openKeyCursor();
        keys.onerror = (e) => { e.preventDefault(); state.fail(keys.error); };
        keys.onsuccess = state.guard(() => {
          const c = keys.result;
          if (c) { remote.set(c.primaryKey, c.key); c.continue(); return; }
          if (store.unread && remote.size > 0) {
            state.fail(new Error('the store holds a profile this page could not read'));
            return;
          }
          for (const [path, entry] of local) {
            const there = remote.get(path);
            if (there && there.getTime() === entry.timestamp.getTime()) continue;
            const value = { timestamp: entry.timestamp, mode: entry.mode };
            if (entry.path) value.contents = FS.readFile(entry.path);
            files.put(value, path);
          }
          for (const path of remote.keys()) if (!local.has(path)) files.delete(path);
          files.put(next, OwnerKey);
          state.result = next;
        });
      });
    });
  }

  function sync() {
    if (!store.ready || store.moved || !store.available) return Promise.resolve();
    if (store.frozen) { store.pending = true; return Promise.resolve(); }
    if (store.busy) { store.pending = true; return store.busy; }
    clearTimeout(store.retry);
    store.busy = writeStore().then((owner) => {
      store.owner = owner;
      store.unread = false;
      store.synced++;
      store.failures = 0;
      if (store.failing) {
        store.failing = false;
        store.told = false;
        tell('Progress is being saved again.', 4000);
      }
    }, (e) => {
      if (e instanceof Moved) { lost(); return; }
      console.warn('kelvarro: saving to IndexedDB failed:', e);
      dropDb();
      store.failures++;
      store.failing = true;
      if (!store.told) {
        store.told = true;
        tell('Your progress cannot be saved in this browser right now (its storage refused it). '
          + 'The game plays on and keeps trying.');
      }
      // Tried again with a new connection, sooner after the first failures.
      const wait = Math.min(30000, 1000 * 2 ** Math.min(store.failures - 1, 5));
      store.retry = setTimeout(sync, wait);
    }).finally(() => {
      store.busy = false;
      if (store.pending) { store.pending = false; sync(); }
    });
    return store.busy;
  }

  // Waits for the copies under way and one more, so that the last save is in the store.
  async function flush() {
    while (store.busy) await store.busy;
    await sync();
  }

  document.addEventListener('visibilitychange', () => { if (document.hidden) sync(); });
  // A frozen page that holds a transaction holds the whole store: no other tab could read or
  // write it. The copy under way is given up (the store keeps the last whole one) and made again
  // when the page runs again.
  document.addEventListener('freeze', () => {
    store.frozen = true;
    try { store.transaction?.abort(); } catch { /* finished meanwhile */ }
  });
  document.addEventListener('resume', () => {
    store.frozen = false;
    if (store.pending) { store.pending = false; sync(); }
  });
  window.addEventListener('pagehide', sync);

  // ---- One game per browser --------------------------------------------------------------

  let release = null;  // lets go of the lock this tab holds
  let stopped = false;
  const channel = window.BroadcastChannel ? new BroadcastChannel(LockName) : null;

  function stopGame() {
    stopped = true;
    if (window.Module && Module._kelvarro_stop) Module._kelvarro_stop();
    holdAudio(true);  // for good: nothing resumes what a stopped game held
  }

  function movedPage() {
    show('Kelvarro moved to another tab.', {
      label: 'Play here',
      action: () => { sessionStorage.setItem(TakeOverFlag, '1'); location.reload(); },
    });
  }

  // Another tab asked for the game: the last save goes to the store, then the lock is let go.
  async function moveAway() {
    if (stopped) return;
    stopGame();
    try { await Promise.race([flush(), new Promise((r) => setTimeout(r, 5000))]); } catch { /* told */ }
    store.moved = true;
    movedPage();
    if (release) { release(); release = null; }
  }

  // The lock was taken from this tab (it did not answer in time): it has no say in the store.
  function lost() {
    store.moved = true;
    stopGame();
    movedPage();
    if (release) { release(); release = null; }
  }

  if (channel) channel.onmessage = (e) => { if (e.data === 'take-over' && release) moveAway(); };

  let holding = false;
  function hold() {
    if (holding) return Promise.resolve();  // granted twice in a race with the steal: once is enough
    holding = true;
    return new Promise((resolve) => {
      release = resolve;
      load();
    });
  }

  // The lock this tab held was taken (stolen) from it.
  function lockFailed(e) {
    if (release && !stopped) lost();
    else console.warn('kelvarro: the lock:', e);
  }

  // Asks the tab that has the game to give it up; takes it anyway when that tab does not
  // answer (frozen in the background): it can write nothing without owning the store.
  function takeOver() {
    show('Moving the game to this tab…');
    channel?.postMessage('take-over');
    const waiting = new AbortController();
    let granted = false;
    const timer = setTimeout(() => {
      waiting.abort();
      navigator.locks.request(LockName, { steal: true }, hold).catch(lockFailed);
    }, 5000);
    navigator.locks.request(LockName, { signal: waiting.signal }, () => {
      granted = true;
      clearTimeout(timer);
      return hold();
    }).catch((e) => { if (granted) lockFailed(e); });
  }

  function begin() {
    if (!navigator.locks) { load(); return; }  // an old browser: the owner record still guards
    navigator.locks.request(LockName, { ifAvailable: true }, (lock) => {
      if (lock) return hold();
      if (sessionStorage.getItem(TakeOverFlag)) {
        sessionStorage.removeItem(TakeOverFlag);
        takeOver();
      } else {
        show('Kelvarro is open in another tab.', { label: 'Play here', action: takeOver });
      }
      return null;
    }).catch(lockFailed);
  }

  // ---- Loading the program ---------------------------------------------------------------

  function hasWebGL2() {
    try {
      const gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return false;
      gl.getExtension('WEBGL_lose_context')?.loseContext();
      return true;
    } catch { return false; }
  }

  const progress = new Map();  // file -> { loaded, total }
  function showProgress() {
    let loaded = 0, total = 0, known = true;
    for (const f of Files) {
      const p = progress.get(f) || { loaded: 0, total: 0 };
      loaded += p.loaded;
      total += p.total;
      if (!p.total) known = false;
    }
    const mb = (n) => (n / 1e6).toFixed(1);
    const text = known && total > 0
      ? `Loading… ${Math.min(99, Math.floor(100 * loaded / total))} % (${mb(loaded)} of ${mb(total)} MB)`
      : `Loading… ${mb(loaded)} MB`;
    const line = document.getElementById('line');
    if (line && phase === 'loading') line.textContent = text;
  }

  // A file that arrived but is not the game's: what a network that signs the player in first
  // (a hotel's or a café's Wi-Fi) answers in its place.
  class Damaged extends Error {
    constructor(file, why) {
      super(`The download was damaged: ${file} ${why}. A network that asks you to sign in `
        + 'first (as hotel or café Wi-Fi does) may have answered in its place.');
      this.file = file;
    }
  }

  // The build's list (files.json): its name, and each file's size and SHA-256.
  let list = null;

  async function download(file) {
    let response;
    try {
      // The files of the build this page read the list of, which the offline copy keeps.
      response = await fetch(list ? `${file}?build=${encodeURIComponent(list.build)}` : file);
    } catch {
      throw new Error(`Could not download ${file}: no network, or the server did not answer.`);
    }
    if (!response.ok) throw new Error(`Could not download ${file}: the server answered ${response.status}.`);
    // The size the file has on arrival: what the build wrote down, else the length on the wire
    // when it is sent uncompressed.
    let total = list?.files?.[file]?.size || 0;
    if (!total && !response.headers.get('Content-Encoding'))
      total = Number(response.headers.get('Content-Length')) || 0;
    const p = { loaded: 0, total };
    progress.set(file, p);
    if (!response.body) {
      const all = new Uint8Array(await response.arrayBuffer());
      p.loaded = all.length;
      showProgress();
      return all;
    }
    const reader = response.body.getReader();
    const chunks = [];
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        p.loaded += value.length;
        if (p.total && p.loaded > p.total) p.total = p.loaded;
        showProgress();
      }
    } catch {
      throw new Error(`Could not download ${file}: the connection broke off.`);
    }
    const all = new Uint8Array(p.loaded);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    return all;
  }

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  // Throws Damaged unless `bytes` are the file the build's list names (where the browser can
  // tell: its digests need a secure page) and a WebAssembly file starts as one.
  async function check(file, bytes) {
    if (file.endsWith('.wasm') && !(bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 && bytes[3] === 0x6d))
      throw new Damaged(file, 'is not WebAssembly');
    const entry = list?.files?.[file];
    if (!entry || !self.crypto?.subtle) return;
    if (bytes.length !== entry.size || hex(await crypto.subtle.digest('SHA-256', bytes)) !== entry.sha256)
      throw new Damaged(file, 'is not the file this page expects');
  }

  // A damaged file must not come back from the offline copy on the next try.
  async function forget(file) {
    if (!self.caches) return;
    const url = new URL(file, location.href).href;
    for (const name of await caches.keys())
      if (name.startsWith(BuildPrefix)) await (await caches.open(name)).delete(url);
  }

  // On a first visit no service worker stands between the page and the network yet: what the
  // page downloaded past it becomes the offline copy's, so that nothing is downloaded twice.
  async function keepForOffline(files) {
    if (!self.caches || !list) return;
    try {
      const cache = await caches.open(BuildPrefix + list.build);
      const types = { js: 'text/javascript', wasm: 'application/wasm', data: 'application/octet-stream' };
      await cache.put(new URL('files.json', location.href).href,
        new Response(JSON.stringify(list), { headers: { 'Content-Type': 'application/json' } }));
      for (const [file, bytes] of files) {
        await cache.put(new URL(file, location.href).href, new Response(bytes,
          { headers: { 'Content-Type': types[file.split('.').pop()] } }));
      }
    } catch (e) {
      console.warn('kelvarro: the offline copy keeps the game next time:', e);
    }
  }

  let phase = 'waiting';  // waiting, loading, running, over
  const errors = [];      // what the program printed on its error stream
  const output = [];      // and on its standard output

  async function load() {
    if (!hasWebGL2()) {
      phase = 'over';
      show('This browser cannot show WebGL 2, which the game draws with. '
        + 'A recent Chrome, Firefox or Safari can.');
      return;
    }
    navigator.storage?.persist?.().then((kept) => {
      if (!kept) console.log('kelvarro: the browser may clear the saved game when space runs low');
    }).catch(() => {});
    phase = 'loading';
    show('Loading…');
    try {
      const r = await fetch('files.json', { cache: 'no-cache' });
      const read = r.ok ? await r.json() : null;
      if (read && read.build && read.files) list = read;
    } catch { /* no list: the sizes come from the answers, and nothing is checked but the wasm */ }
    let script, wasm, data;
    // A worker that takes the page meanwhile does not see the downloads already under way.
    const pastTheWorker = !navigator.serviceWorker?.controller;
    try {
      [script, wasm, data] = await Promise.all(Files.map((f) => download(f)));
      await Promise.all([[Files[0], script], [Files[1], wasm], [Files[2], data]].map(([f, b]) => check(f, b)));
    } catch (e) {
      phase = 'over';
      const file = e instanceof Damaged ? e.file : null;
      show(e.message, {
        label: 'Try again',
        action: async () => { if (file) await forget(file).catch(() => {}); location.reload(); },
      });
      return;
    }
    if (stopped) return;
    if (pastTheWorker) keepForOffline([[Files[0], script], [Files[1], wasm], [Files[2], data]]);
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = (name) => (name.endsWith('kelvarro.data') ? data.buffer : null);
    const s = document.createElement('script');
    s.textContent = new TextDecoder().decode(script) + '\n//# sourceURL=kelvarro.js';
    document.body.append(s);
  }

  // The browser's back gesture is the game's back key; the page itself stays.
  history.pushState({ kelvarro: true }, '');
  window.addEventListener('popstate', () => {
    history.pushState({ kelvarro: true }, '');
    if (window.Module && Module._kelvarro_back) Module._kelvarro_back();
  });

  window.Module = {
    canvas,
    arguments: args,
    kelvarroSync: sync,
    // For tests: the store's state, what the page said over the game, the audio contexts.
    kelvarroSyncState: () => ({
      busy: !!store.busy || store.pending, synced: store.synced, failing: store.failing,
      failures: store.failures, moved: store.moved, unread: store.unread,
    }),
    // Whether a copy asked for is still on its way to the store: the game shows no picture of
    // progress (a level's result) before it is kept. A store that cannot take it has nothing on
    // its way.
    kelvarroSaving: () => store.ready && store.available && !store.moved && !store.failing
      && (!!store.busy || store.pending),
    // Called with the number of each frame whose picture reaches the canvas (tests may replace it).
    kelvarroShown: () => {},
    kelvarroNotices: () => notices.slice(),
    kelvarroAudioStates: () => contexts.map((c) => c.state),
    print: (text) => { output.push(text); if (output.length > 400) output.shift(); console.log(text); },
    printErr: (text) => { errors.push(text); if (errors.length > 50) errors.shift(); console.error(text); },
    // Emscripten clears its status when the program starts.
    setStatus: (text) => {
      if (!text && phase === 'loading') { phase = 'running'; statusBox.hidden = true; }
    },
    // What the page knows of the screen, before the program's first frame.
    onRuntimeInitialized: () => {
      runtimeReady = true;
      pageState();
      handInsets();
    },
    preRun: [function () {
      const FS = Module.FS;
      try { FS.mkdir(DataFolder); } catch { /* already there */ }
      if (stopped) { Module.addRunDependency('kelvarro-moved'); return; }  // never starts
      Module.addRunDependency('kelvarro-data');
      readStore().finally(() => {
        store.ready = true;
        if (!store.available || store.unread) {
          tell('Your progress cannot be saved: this browser gives the game no storage it can '
            + 'read. The game plays on from a fresh start.');
        }
        Module.removeRunDependency('kelvarro-data');
      });
    }],
    // The program ended by itself: a usage error (the line the desktop prints), a failure to
    // start, or --help and --version.
    onExit: (code) => {
      if (stopped) return;  // the game moved away, and the page says so
      phase = 'over';
      // No game runs here: another tab may have it without asking.
      if (release) { release(); release = null; }
      if (code === 0) {
        show('Kelvarro', null, output.join('\n'));
        return;
      }
      const line = errors.filter((l) => l.startsWith('kelvarro:')).pop();
      show(line || `The game stopped (exit status ${code}).`);
    },
    onAbort: (what) => {
      phase = 'over';
      // WebAssembly the browser cannot compile came damaged, whatever its first bytes.
      if (/CompileError/.test(String(what))) {
        show(new Damaged(Files[1], 'is not WebAssembly the browser can run').message, {
          label: 'Try again',
          action: async () => { await forget(Files[1]).catch(() => {}); location.reload(); },
        });
        return;
      }
      show('The game stopped: ' + (errors.filter((l) => l.startsWith('kelvarro:')).pop() || what));
    },
  };

  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('kelvarro: offline copy unavailable:', e));
    // A new build was kept in the background: the next launch starts it.
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (e.data?.kelvarro === 'new-build') console.log(`kelvarro: build ${e.data.build} is kept; the next launch starts it`);
    });
  }

  pageState();
  begin();
})();
