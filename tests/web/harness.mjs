// Shared by the browser tests and the measurements: serves build/web, starts Debian's Chromium
// headless on SwiftShader (driven by ./chromium.mjs), opens the page and follows what the game
// prints to the console.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { once } from 'node:events';
import { existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './chromium.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.KELVARRO_WEB_DIR || path.join(root, 'build/web');

// The drawing phase, from the merged trace: the splash gone, full ink, no duel yet.
export const drawing = (s) => s.splash && s.splash.active === false && s.ink === 1 && s.startWar === false;

// The desktop program for the runs that must agree: the newest of the two builds (make test
// leaves the debug one), which should be of the same source; null when neither is built.
export function desktopProgram() {
  const found = ['build/release/kelvarro', 'build/debug/kelvarro'].map((p) => path.join(root, p))
    .filter((p) => existsSync(p));
  found.sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs);
  return found[0] ?? null;
}

// The desktop program's environment: offscreen video, silent sound, its own assets.
export function desktopEnv(program) {
  return { SDL_VIDEODRIVER: 'offscreen', ALSOFT_DRIVERS: 'null', ASAN_OPTIONS: 'detect_leaks=0',
    KELVARRO_ASSETS: path.join(path.dirname(program), 'assets') };
}

// The page's server (scripts/web-serve.py) on a free port of 127.0.0.1 (or `port`), serving
// `folder`. `requests` holds every answer it gave: method, path, status and the bytes read and
// written on the wire.
export async function startServer({ folder = webDir, port = 0 } = {}) {
  const server = spawn('python3', [path.join(root, 'scripts/web-serve.py'), String(port), folder],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, KELVARRO_SERVE_LOG: 'json' } });
  // The server's output is read to its end: a pipe closed after the first line would break the
  // server's next write.
  return new Promise((resolve, reject) => {
    let out = '', started = false;
    const requests = [];
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (chunk) => {
      out += chunk;
      let end;
      while ((end = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, end);
        out = out.slice(end + 1);
        const m = line.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
        if (!started && m) {
          started = true;
          const stopped = new Promise((r) => server.once('exit', r));
          resolve({ url: m[0], port: Number(m[1]), requests, stop: () => { server.kill(); return stopped; } });
        } else if (line.startsWith('{')) {
          requests.push(JSON.parse(line));
        }
      }
    });
    server.once('exit', () => { if (!started) reject(new Error('the page server did not start: ' + out)); });
  });
}

// A server that takes connections on `port` of 127.0.0.1 and never answers, as a phone on one
// bar of signal meets one.
export async function startLieFi(port) {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
    socket.resume();  // reads every request, answers none
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    stop: async () => {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}

export async function startBrowser() {
  // Audio keeps the browser's own rule (silent until the player touches the page), muted.
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'];
  // Chromium's sandbox refuses to run as root; anywhere else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args, protocolTimeout: 240000 });
}

// One page of the game: `lines` are what it printed, `traces` its trace lines parsed.
export class GamePage {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.traces = [];
    this.errors = [];
    this.start = Date.now();
    page.on('console', (m) => this.#take(m.text()));
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  // `opener` is the browser or a browser context of its own; `options` go to its newPage.
  static async open(opener, url, viewport = { width: 540, height: 960 }, options = {}) {
    const page = await opener.newPage(options);
    await page.setViewport(viewport);
    const game = new GamePage(page);
    await game.goto(url);
    return game;
  }

  // Leaves the current page first, so that none of its last lines is taken for the new one's.
  async goto(url) {
    if (this.page.url() !== 'about:blank') await this.page.goto('about:blank');
    this.lines = [];
    this.traces = [];
    this.errors = [];
    this.start = Date.now();
    await this.page.goto(url);
  }

  #take(text) {
    const at = Date.now() - this.start;
    this.lines.push({ text, at });
    if (text.startsWith('{"frame"')) {
      try { this.traces.push({ ...JSON.parse(text), at }); } catch { /* a cut line */ }
    }
  }

  // The game's state after the last trace line: each line holds only what changed.
  state() {
    return Object.assign({}, ...this.traces);
  }

  // Waits until `test(state, lines)` holds after some printed line; returns that state. Only the
  // trace lines from index `from` on are tried (the state merges every line before too);
  // `matched` is then the index of the line after which it held.
  async until(what, test, timeoutMs = 90000, from = 0) {
    const deadline = Date.now() + timeoutMs;
    let seen = 0;
    let merged = {};
    while (Date.now() < deadline) {
      while (seen < this.traces.length) {
        merged = { ...merged, ...this.traces[seen++] };
        if (seen > from && test(merged, this.lines)) {
          this.matched = seen - 1;
          return merged;
        }
      }
      if (seen >= from && test(merged, this.lines)) {
        this.matched = seen - 1;
        return merged;
      }
      if (this.errors.length) throw new Error(`page error while waiting for ${what}: ${this.errors[0]}`);
      await new Promise((r) => setTimeout(r, 50));
    }
    const tail = this.lines.slice(-5).map((l) => l.text.slice(0, 200)).join('\n');
    // What the page itself shows, when it shows a line of its own (loading, a failure).
    const line = await Promise.race([
      this.page.evaluate(() => { const s = document.getElementById('status'); return s && !s.hidden ? s.textContent : null; }),
      new Promise((r) => setTimeout(() => r('(the page did not answer)'), 2000)),
    ]).catch((e) => `(${e.message})`);
    throw new Error(`timed out waiting for ${what}; the page's line: ${line}; last lines:\n${tail}`);
  }

  // Where the game's picture is, as fractions of the canvas from its top-left (the game tells
  // the page; the whole canvas before it has).
  async pictureArea() {
    const a = await this.page.evaluate(() => window.Module?.kelvarroPictureArea ?? null);
    if (!a || !a.canvasWidth || !a.canvasHeight) return { x: 0, y: 0, w: 1, h: 1 };
    return { x: a.x / a.canvasWidth, y: (a.canvasHeight - a.y - a.height) / a.canvasHeight,
      w: a.width / a.canvasWidth, h: a.height / a.canvasHeight };
  }

  // Points of the game's picture, as fractions of it, in page pixels.
  async toPage(fx, fy) {
    const box = await this.page.$eval('canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    const a = await this.pictureArea();
    return { x: box.x + (a.x + fx * a.w) * box.w, y: box.y + (a.y + fy * a.h) * box.h };
  }

  // The centre, as fractions of the picture, of what the canvas shows in `colour` (r, g, b,
  // each within `tolerance`) inside `region` ([x0, y0, x1, y1] in fractions): a button found
  // as a player finds it, wherever the layout puts it. Null when nothing there has the colour.
  async find(colour, region, tolerance = 24) {
    const box = await this.boxOf(colour, region, tolerance);
    return box && [(box[0] + box[2]) / 2, (box[1] + box[3]) / 2];
  }

  // The bounding box [x0, y0, x1, y1], as fractions of the picture, of what shows `colour`
  // inside `region`; null when nothing does.
  async boxOf(colour, region = [0, 0, 1, 1], tolerance = 24) {
    const png = await (await this.page.$('canvas')).screenshot({ type: 'png', encoding: 'base64' });
    const area = await this.pictureArea();
    return onPixels(this.page, png, (px, width, height, colour, region, tolerance, area) => {
      const ox = area.x * width, oy = area.y * height, w = area.w * width, h = area.h * height;
      let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
      for (let y = Math.floor(oy + region[1] * h); y < oy + region[3] * h; y++) {
        for (let x = Math.floor(ox + region[0] * w); x < ox + region[2] * w; x++) {
          const i = 4 * (y * width + x);
          if (Math.abs(px[i] - colour[0]) <= tolerance && Math.abs(px[i + 1] - colour[1]) <= tolerance &&
              Math.abs(px[i + 2] - colour[2]) <= tolerance) {
            x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
          }
        }
      }
      if (x1 < 0) return null;
      return [(x0 - ox) / w, (y0 - oy) / h, (x1 + 1 - ox) / w, (y1 + 1 - oy) / h];
    }, colour, region, tolerance, area);
  }

  async tap(fx, fy) {
    const p = await this.toPage(fx, fy);
    await this.page.touchscreen.tap(p.x, p.y);
  }

  // A finger stroke through points given as fractions of the picture.
  async stroke(points, stepMs = 30) {
    const first = await this.toPage(...points[0]);
    await this.page.touchscreen.touchStart(first.x, first.y);
    for (const pt of points.slice(1)) {
      await new Promise((r) => setTimeout(r, stepMs));
      const p = await this.toPage(...pt);
      await this.page.touchscreen.touchMove(p.x, p.y);
    }
    await new Promise((r) => setTimeout(r, stepMs));
    await this.page.touchscreen.touchEnd();
  }

  // Waits for the page's copies of the data folder to IndexedDB to settle, written.
  async savedToStore(timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      const s = await this.page.evaluate(() => Module.kelvarroSyncState());
      if (!s.busy && !s.failing && s.synced > 0) return s;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the data folder never reached IndexedDB');
  }
}

// Runs `fn(pixels, width, height, ...args)` in the page on the RGBA pixels of the PNG `png`
// (base64) and gives back its result.
export function onPixels(page, png, fn, ...args) {
  return page.evaluate(`async (png, ...args) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return (${fn})(g.getImageData(0, 0, img.width, img.height).data, img.width, img.height, ...args);
  }`, png, ...args);
}

// Runs a program to its end; resolves with its standard output.
export async function run(cmd, args, env = {}) {
  const child = spawn(cmd, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const [code] = await once(child, 'close');
  if (code !== 0) throw new Error(`${cmd} ${args.join(' ')} exited ${code}: ${err.slice(-500)}`);
  return out;
}
