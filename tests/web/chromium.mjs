// Debian's Chromium driven over its DevTools pipe (--remote-debugging-pipe): the few page
// operations the browser tests and the measurements need, with nothing to download. Chromium
// reads commands from our fd 3 and writes replies and events to our fd 4, one JSON message
// each, ended by a NUL byte.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// A profile folder of its own for every launch, removed at close, so that no saved game,
// cache or service worker of an earlier run is seen.
export async function launch({ executablePath, args = [], protocolTimeout = 240000 }) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-chromium-'));
  const child = spawn(executablePath, [...args, `--user-data-dir=${profile}`, '--remote-debugging-pipe',
    '--no-first-run', '--no-default-browser-check', '--disable-background-timer-throttling',
    '--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding', 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-2000); });
  child.once('exit', () => rmSync(profile, { recursive: true, force: true }));
  return new Browser(child, protocolTimeout, () => stderr);
}

class Browser {
  #child;
  #timeout;
  #stderr;
  #nextId = 1;
  #waiting = new Map();
  #sessions = new Map();
  #buffer = '';
  #closed = false;

  constructor(child, timeout, stderr) {
    this.#child = child;
    this.#timeout = timeout;
    this.#stderr = stderr;
    child.stdio[4].setEncoding('utf8');
    child.stdio[4].on('data', (chunk) => this.#receive(chunk));
    child.stdio[3].on('error', () => {});
    child.on('exit', (code, signal) => {
      this.#closed = true;
      const gone = new Error(`Chromium exited (${signal ?? code}): ${this.#stderr()}`);
      for (const { reject } of this.#waiting.values()) reject(gone);
      this.#waiting.clear();
      for (const page of this.#sessions.values()) page._fail(gone);
      this.#sessions.clear();
    });
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.#closed) return Promise.reject(new Error(`Chromium is gone; ${method} not sent`));
    const id = this.#nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#waiting.delete(id);
        reject(new Error(`${method} had no answer in ${this.#timeout} ms`));
      }, this.#timeout);
      this.#waiting.set(id, {
        resolve: (r) => { clearTimeout(timer); resolve(r); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
      this.#child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  #receive(chunk) {
    this.#buffer += chunk;
    let end;
    while ((end = this.#buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(this.#buffer.slice(0, end));
      this.#buffer = this.#buffer.slice(end + 1);
      if (message.id !== undefined) {
        const waiter = this.#waiting.get(message.id);
        if (!waiter) continue;
        this.#waiting.delete(message.id);
        if (message.error) waiter.reject(new Error(`${message.error.message} (${message.error.code})`));
        else waiter.resolve(message.result);
      } else if (message.sessionId) {
        this.#sessions.get(message.sessionId)?._event(message.method, message.params);
      }
    }
  }

  // `newWindow`: a window of its own, so that the page keeps its frames beside the others (a tab
  // behind another gets none).
  async newPage(browserContextId = undefined, { newWindow = false } = {}) {
    if (typeof browserContextId === 'object') return this.newPage(undefined, browserContextId);
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId, newWindow });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    this.#sessions.set(sessionId, page);
    await page._init();
    return page;
  }

  // A context of its own: no cache, storage or service worker shared with any other.
  async createBrowserContext() {
    const { browserContextId } = await this.send('Target.createBrowserContext', { disposeOnDetach: true });
    return {
      // A window of its own: once a tab has opened in the browser's own window, Chromium opens
      // no tab of another context without one.
      newPage: (options) => this.newPage(browserContextId, { newWindow: true, ...options }),
      close: () => this.send('Target.disposeBrowserContext', { browserContextId }),
    };
  }

  // A browser that does not answer is killed after 5 s rather than waited for.
  async close() {
    if (this.#closed) return;
    const exited = new Promise((resolve) => this.#child.once('exit', resolve));
    const timer = setTimeout(() => this.#child.kill('SIGKILL'), 5000);
    this.send('Browser.close').catch(() => {});
    await exited;
    clearTimeout(timer);
  }

  async _closePage(targetId, sessionId) {
    this.#sessions.delete(sessionId);
    await this.send('Target.closeTarget', { targetId });
  }
}

class Page {
  #browser;
  #targetId;
  #sessionId;
  #listeners = { console: [], pageerror: [] };
  #events = new Map();  // DevTools event name -> listeners
  #waiters = [];
  #url = 'about:blank';
  #mainFrame = null;
  #hasTouch = false;

  constructor(browser, targetId, sessionId) {
    this.#browser = browser;
    this.#targetId = targetId;
    this.#sessionId = sessionId;
    this.touchscreen = new Touchscreen(this);
  }

  async _init() {
    const { frameTree } = await this.send('Page.getFrameTree');
    this.#mainFrame = frameTree.frame.id;
    this.#url = frameTree.frame.url;
    await this.send('Page.enable');
    await this.send('Page.setLifecycleEventsEnabled', { enabled: true });
    await this.send('Runtime.enable');
  }

  send(method, params = {}) {
    return this.#browser.send(method, params, this.#sessionId);
  }

  _event(method, params) {
    if (method === 'Runtime.consoleAPICalled') {
      const text = params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description ?? '')).join(' ');
      for (const f of this.#listeners.console) f({ text: () => text });
    } else if (method === 'Runtime.exceptionThrown') {
      const d = params.exceptionDetails;
      const error = new Error(d.exception?.description ?? d.text);
      for (const f of this.#listeners.pageerror) f(error);
    } else if (method === 'Page.frameNavigated' && !params.frame.parentId) {
      this.#mainFrame = params.frame.id;
      this.#url = params.frame.url;
    } else if (method === 'Page.navigatedWithinDocument' && params.frameId === this.#mainFrame) {
      this.#url = params.url;
    }
    for (const f of this.#events.get(method) ?? []) f(params);
    for (const w of [...this.#waiters]) {
      if (w.method === method && w.test(params)) {
        this.#waiters.splice(this.#waiters.indexOf(w), 1);
        w.resolve(params);
      }
    }
  }

  #forget(waiter) {
    const i = this.#waiters.indexOf(waiter);
    if (i >= 0) this.#waiters.splice(i, 1);
  }

  // The browser went away: nothing a waiter waits for will come.
  _fail(error) {
    for (const w of this.#waiters) w.reject?.(error);
    this.#waiters = [];
  }

  // The next event `method` whose parameters pass `test`.
  #event(method, test, timeoutMs) {
    return new Promise((resolve, reject) => {
      const waiter = {
        method, test,
        resolve: (p) => { clearTimeout(timer); resolve(p); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      };
      const timer = setTimeout(() => {
        this.#forget(waiter);
        reject(new Error(`no ${method} in ${timeoutMs} ms`));
      }, timeoutMs);
      this.#waiters.push(waiter);
    });
  }

  // 'console' and 'pageerror', or any DevTools event of the page by its name
  // ('Fetch.requestPaused'), whose listener gets the event's parameters.
  on(name, listener) {
    if (this.#listeners[name]) this.#listeners[name].push(listener);
    else this.#events.set(name, [...(this.#events.get(name) ?? []), listener]);
  }

  // Shows this tab in its window (the one shown before goes behind it, hidden).
  async bringToFront() {
    await this.send('Page.bringToFront');
  }

  url() {
    return this.#url;
  }

  async setViewport({ width, height, deviceScaleFactor = 1, isMobile = false, hasTouch = false }) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile: isMobile });
    if (hasTouch !== this.#hasTouch) {
      await this.send('Emulation.setTouchEmulationEnabled', { enabled: hasTouch, maxTouchPoints: 1 });
      this.#hasTouch = hasTouch;
    }
  }

  // Resolves once the new document's load event has fired. The event may come before the
  // navigation's answer, so every load is noted from the start.
  async goto(url, { timeout = 60000 } = {}) {
    const loaded = new Set();
    const noter = {
      method: 'Page.lifecycleEvent',
      test: (p) => { if (p.name === 'load') loaded.add(p.loaderId); return false; },
      resolve() {},
    };
    this.#waiters.push(noter);
    try {
      const result = await this.send('Page.navigate', { url, frameId: this.#mainFrame });
      if (result.errorText) throw new Error(`${url}: ${result.errorText}`);
      // A navigation within the document has no loader and loads nothing.
      if (!result.loaderId || loaded.has(result.loaderId)) return;
      await this.#event('Page.lifecycleEvent', (p) => p.name === 'load' && p.loaderId === result.loaderId, timeout);
    } finally {
      this.#forget(noter);
    }
  }

  async goBack() {
    const { currentIndex, entries } = await this.send('Page.getNavigationHistory');
    if (currentIndex < 1) throw new Error('no page to go back to');
    await this.send('Page.navigateToHistoryEntry', { entryId: entries[currentIndex - 1].id });
  }

  // Runs `fn(...args)` in the page (args as JSON) and gives back its result, awaited.
  async evaluate(fn, ...args) {
    const expression = `(${fn.toString()})(...${JSON.stringify(args)})`;
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    return result.value;
  }

  async $eval(selector, fn) {
    return this.evaluate(new Function('s', `return (${fn})(document.querySelector(s));`), selector);
  }

  async waitForFunction(fn, { timeout = 30000 } = {}, ...args) {
    const deadline = Date.now() + timeout;
    while (!(await this.evaluate(fn, ...args))) {
      if (Date.now() > deadline) throw new Error(`waitForFunction timed out: ${fn}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // The element that `selector` finds, for a screenshot of just its box.
  async $(selector) {
    return {
      screenshot: async (options = {}) => {
        const clip = await this.evaluate((s) => {
          const r = document.querySelector(s).getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height, scale: 1 };
        }, selector);
        return this.screenshot({ ...options, clip });
      },
    };
  }

  async screenshot({ path = undefined, clip = undefined, encoding = 'binary' } = {}) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', clip });
    const bytes = Buffer.from(data, 'base64');
    if (path) writeFileSync(path, bytes);
    return encoding === 'base64' ? data : bytes;
  }

  async setOfflineMode(offline) {
    await this.send('Network.enable');
    await this.send('Network.emulateNetworkConditions',
      { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }

  // Leaves the document first: a closed tab goes away in its own time, and what its document
  // holds (the game's Web Lock) would keep the next page of its context waiting meanwhile.
  async close() {
    if (this.#url !== 'about:blank') await this.goto('about:blank', { timeout: 10000 }).catch(() => {});
    await this.#browser._closePage(this.#targetId, this.#sessionId);
  }
}

// One finger, as a phone's touch screen delivers it.
class Touchscreen {
  #page;

  constructor(page) {
    this.#page = page;
  }

  #touch(type, points) {
    return this.#page.send('Input.dispatchTouchEvent', { type, touchPoints: points, modifiers: 0 });
  }

  #point(x, y) {
    return { x: Math.round(x), y: Math.round(y), radiusX: 0.5, radiusY: 0.5, force: 0.5, id: 0 };
  }

  async touchStart(x, y) {
    await this.#touch('touchStart', [this.#point(x, y)]);
  }

  async touchMove(x, y) {
    await this.#touch('touchMove', [this.#point(x, y)]);
  }

  async touchEnd() {
    await this.#touch('touchEnd', []);
  }

  async tap(x, y) {
    await this.touchStart(x, y);
    await this.touchEnd();
  }
}
