// The page around the game: one game per browser (a Web Lock, handed over between tabs), the data
// folder kept in IndexedDB and written back after each save, the program's three files loaded
// with one progress line, and every reason the game cannot start said on the page.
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

  // SDL sizes the canvas at the device's pixel ratio. Above 2 a phone fills 2.25 times the
  // pixels of a ratio of 2 for lines and text that look the same at arm's length, and the
  // duel's frames go to filling them: the ratio is capped at 2 (tests may set another cap).
  const cap = window.kelvarroMaxPixelRatio || 2;
  const ratio = Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio')
    || Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  if (ratio && ratio.get) {
    Object.defineProperty(window, 'devicePixelRatio',
      { configurable: true, get: () => Math.min(ratio.get.call(window), cap) });
  }

  // ---- Sound -----------------------------------------------------------------------------

  // Browsers keep audio silent until the player touches the page: resume every audio context
  // the game made on the first touch, click or key.
  const contexts = [];
  const Native = window.AudioContext || window.webkitAudioContext;
  if (Native) {
    const Recorded = function (...a) { const c = new Native(...a); contexts.push(c); return c; };
    Recorded.prototype = Native.prototype;
    window.AudioContext = window.webkitAudioContext = Recorded;
    const resume = () => {
      if (stopped) return;
      for (const c of contexts) if (c.state === 'suspended') c.resume();
    };
    for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown'])
      window.addEventListener(type, resume, { capture: true, passive: true });
  }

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
    for (const c of contexts) if (c.state === 'running') c.suspend();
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

  async function download(file, sizes) {
    let response;
    try {
      response = await fetch(file);
    } catch {
      throw new Error(`Could not download ${file}: no network, or the server did not answer.`);
    }
    if (!response.ok) throw new Error(`Could not download ${file}: the server answered ${response.status}.`);
    // The size the file has on arrival: what the build wrote down, else the length on the wire
    // when it is sent uncompressed.
    let total = sizes[file] || 0;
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
    let sizes = {};
    try {
      const r = await fetch('files.json', { cache: 'no-cache' });
      if (r.ok) sizes = await r.json();
    } catch { /* the sizes come from the answers */ }
    let script, wasm, data;
    try {
      [script, wasm, data] = await Promise.all(Files.map((f) => download(f, sizes)));
    } catch (e) {
      phase = 'over';
      show(e.message, { label: 'Try again', action: () => location.reload() });
      return;
    }
    if (stopped) return;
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
    kelvarroNotices: () => notices.slice(),
    kelvarroAudioStates: () => contexts.map((c) => c.state),
    print: (text) => { output.push(text); if (output.length > 400) output.shift(); console.log(text); },
    printErr: (text) => { errors.push(text); if (errors.length > 50) errors.shift(); console.error(text); },
    // Emscripten clears its status when the program starts.
    setStatus: (text) => {
      if (!text && phase === 'loading') { phase = 'running'; statusBox.hidden = true; }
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
      show('The game stopped: ' + (errors.filter((l) => l.startsWith('kelvarro:')).pop() || what));
    },
  };

  if ('serviceWorker' in navigator && location.protocol.startsWith('http'))
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('kelvarro: offline copy unavailable:', e));

  begin();
})();
