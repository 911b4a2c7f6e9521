// The browser build as a player meets it: the page in headless Chromium (SwiftShader's WebGL 2),
// touched through Chromium's DevTools pipe, followed through the trace the game prints to the console.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  GamePage, desktopEnv, desktopProgram, drawing, root, run, startBrowser, startServer, webDir,
} from './harness.mjs';

let server, browser;
before(async () => {
  server = await startServer();
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// The FIGHT! button's red.
const FightRed = [228, 95, 85];

describe('a level in the page, by touch', () => {
  let game;
  before(async () => {
    game = await GamePage.open(browser, server.url + '?trace', { width: 540, height: 960, hasTouch: true, isMobile: true });
  });
  after(async () => game?.page.close());

  test('the page loads and reaches the drawing phase', async () => {
    const s = await game.until('the drawing phase', drawing);
    assert.deepEqual(s.visible, ['Gameplay']);
    assert.deepEqual(game.errors, []);
  });

  test('sound waits for the first touch', async () => {
    const states = await game.page.evaluate(() => Module.kelvarroAudioStates());
    assert.ok(states.length >= 1, 'the game made an audio context');
    assert.ok(states.every((st) => st === 'suspended'), `before any touch: ${states}`);
    // A tap above the drawing area, where nothing reacts to it.
    await game.tap(0.5, 0.2);
    await game.page.waitForFunction(() => Module.kelvarroAudioStates().every((st) => st === 'running'),
      { timeout: 10000 });
  });

  test('the back gesture stays in the game and reaches it as the back key', async () => {
    await game.page.evaluate(() => {
      const back = Module._kelvarro_back;
      window.backKeys = 0;
      Module._kelvarro_back = () => { window.backKeys++; back(); };
    });
    const url = game.page.url();
    const frame = game.state().frame;
    await game.page.goBack();
    await game.page.waitForFunction(() => window.backKeys === 1, { timeout: 10000 });
    assert.equal(game.page.url(), url);
    await game.until('frames after the back key', (st) => st.frame > frame);
  });

  test('a touch stroke draws and spends ink', async () => {
    await game.stroke([[0.5, 0.62], [0.5, 0.55], [0.5, 0.48], [0.5, 0.41], [0.55, 0.38]]);
    const s = await game.until('ink spent by the stroke', (st) => st.ink < 1 && st.strokes >= 1);
    assert.ok(s.points > 1, `the stroke left ${s.points} points`);
    assert.ok(s.ink > 0, 'a short stroke leaves ink in the gauge');
  });

  test('FIGHT! leads to the duel', async () => {
    const fight = await game.find(FightRed, [0.5, 0.6, 1, 1]);
    assert.ok(fight, 'the red FIGHT! button is on the canvas, bottom right');
    await game.tap(...fight);
    await game.until('the duel', (st) => st.startWar === true && st.attackButton === true, 60000);
  });
});

describe('saves that survive', () => {
  let game;
  after(async () => game?.page.close());

  test('?autoplay&levels=2 plays two levels to their end', async () => {
    game = await GamePage.open(browser, server.url + '?autoplay&levels=2&trace');
    const before = (await game.until('the first trace line', (st) => st.playCount !== undefined && st.playCount !== null)).playCount;
    await game.until('two finished levels', (_, lines) => lines.some((l) => /^level 2: (win|loss) after \d+ frames$/.test(l.text)), 180000);
    const levels = game.lines.filter((l) => /^level \d+: /.test(l.text)).map((l) => l.text);
    assert.equal(levels.length, 2, levels.join('\n'));
    await game.until('the run to end', (_, lines) => lines.some((l) => l.text.startsWith('kelvarro: run over')));
    const end = game.state();  // every trace line comes before the run's last line
    assert.ok(end.playCount >= before + 2, `play count ${before} -> ${end.playCount}`);
    game.playCount = end.playCount;
  });

  test('a reload shows the same play count', async () => {
    await game.savedToStore();
    const expected = game.playCount;
    await game.goto(server.url + '?trace');
    const s = await game.until('the saved play count', (st) => Number.isInteger(st.playCount));
    assert.equal(s.playCount, expected);
  });

  test('a damaged save in the store gives a fresh profile', async () => {
    await game.page.evaluate(() => {
      Module.FS.writeFile('/data/save.dat', 'not a save file at all');
      Module.kelvarroSync();
    });
    await game.savedToStore();
    await game.goto(server.url + '?trace');
    const s = await game.until('a fresh profile', (st) => Number.isInteger(st.playCount));
    assert.equal(s.playCount, 0);
    await game.until('the drawing phase', drawing);
  });

  test('the offline copy serves the page without a network', async () => {
    await game.page.evaluate(async () => { await navigator.serviceWorker.ready; });
    // Let the worker take this page (clients.claim) and keep the files once.
    await game.goto(server.url + '?trace');
    await game.until('the drawing phase', drawing);
    await game.page.setOfflineMode(true);
    try {
      await game.goto(server.url + '?trace');
      await game.until('the drawing phase offline', drawing);
    } finally {
      await game.page.setOfflineMode(false);
    }
  });
});

// The page's own line (loading, a start failure, another tab) and its button.
const pageLine = (game) => game.page.evaluate(() => {
  const s = document.getElementById('status');
  return s.hidden ? null : document.getElementById('line').textContent;
});
const press = (game) => game.page.evaluate(() => document.querySelector('#status button').click());
async function untilLine(game, test, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  let line;
  while (Date.now() < deadline) {
    line = await pageLine(game);
    if (line !== null && test(line)) return line;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the page's line stayed ${JSON.stringify(line)}`);
}
const levelDone = (n) => (_, lines) => lines.some((l) => new RegExp(`^level ${n}: (win|loss) after \\d+ frames$`).test(l.text));
const runOver = (_, lines) => lines.some((l) => l.text.startsWith('kelvarro: run over'));
const counted = (st) => Number.isInteger(st.playCount);

describe('a store that fails', () => {
  let context;
  before(async () => { context = await browser.createBrowserContext(); });
  after(async () => context?.close());

  test('a full store is said once and the game plays on; room again, or the site\'s data cleared, and every level is kept', async () => {
    const game = await GamePage.open(context, server.url + '?autoplay&levels=3&trace');
    const origin = new URL(server.url).origin;
    await game.until('the play count', counted);
    const first = await game.savedToStore();
    // A full store: every write into it is refused as a full quota is. (Chromium's own quota
    // override, Storage.overrideQuotaForOrigin, does not reach a page's IndexedDB here.)
    await game.page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      window.storeFull = true;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.storeFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      };
    });
    await game.until('the first level', levelDone(1), 180000);
    await game.page.waitForFunction(() => Module.kelvarroSyncState().failures >= 2, { timeout: 30000 });
    const said = await game.page.evaluate(() => ({
      notices: Module.kelvarroNotices(), shown: !document.getElementById('notice').hidden,
      text: document.getElementById('notice').textContent,
    }));
    assert.equal(said.notices.filter((n) => n.includes('cannot be saved')).length, 1, said.notices.join('\n'));
    assert.ok(said.shown, 'the notice is on screen');
    assert.match(said.text, /progress cannot be saved/);
    assert.ok((await pageLine(game)) === null, 'the game is not covered');

    await game.page.evaluate(() => { window.storeFull = false; });
    await game.page.waitForFunction((n) => {
      const s = Module.kelvarroSyncState();
      return !s.failing && s.synced > n;
    }, { timeout: 60000 }, first.synced);

    // The site's data cleared while playing: the next save puts the whole profile back.
    assert.ok(!runOver(null, game.lines), 'the run ended before the store was cleared: nothing to test');
    await game.page.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
    await game.until('the browser to close the cleared store', (_, lines) =>
      lines.some((l) => l.text.startsWith('kelvarro: the browser closed the store')), 30000);
    await game.until('the run to end', runOver, 180000);
    const end = game.state().playCount;
    await game.savedToStore();
    await game.goto(server.url + '?trace');
    const saved = (await game.until('the saved play count', counted)).playCount;
    assert.equal(saved, end);
    await game.page.close();
  });
});

describe('a page that says what is wrong', () => {
  let context;
  before(async () => { context = await browser.createBrowserContext(); });
  after(async () => context?.close());

  test('flags that make no sense are refused with the desktop\'s line', async () => {
    for (const [query, line] of [
      ['?headless', "kelvarro: --headless has no meaning in a page: a page always draws (see kelvarro --help)"],
      ['?seed=NaN', "kelvarro: --seed takes a whole number from 0 to 18446744073709551615, not 'NaN' (see kelvarro --help)"],
    ]) {
      const game = await GamePage.open(context, server.url + query);
      assert.equal(await untilLine(game, (l) => l.startsWith('kelvarro:')), line);
      await game.page.close();
    }
  });

  test('a failed download says which file, and its button tries again', async () => {
    const game = await GamePage.open(context, 'about:blank');
    await game.page.send('Network.enable');
    await game.page.send('Network.setBlockedURLs', { urls: ['*/kelvarro.data'] });
    await game.goto(server.url + '?trace');
    assert.equal(await untilLine(game, (l) => l.startsWith('Could not')),
      'Could not download kelvarro.data: no network, or the server did not answer.');
    await game.page.send('Network.setBlockedURLs', { urls: [] });
    await press(game);
    await game.until('the drawing phase after trying again', drawing);
    await game.page.close();
  });

  test('a browser without WebGL 2 is told so', async () => {
    const game = await GamePage.open(context, 'about:blank');
    await game.page.send('Page.addScriptToEvaluateOnNewDocument', {
      source: `const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return type === 'webgl2' ? null : get.call(this, type, ...rest);
        };`,
    });
    await game.goto(server.url);
    assert.match(await untilLine(game, (l) => !l.startsWith('Loading')), /^This browser cannot show WebGL 2/);
    await game.page.close();
  });

  test('landscape on a phone asks to turn it; the canvas keeps a pixel ratio of at most 2', async () => {
    const game = await GamePage.open(context, server.url + '?trace',
      { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await game.until('the drawing phase', drawing);
    const landscape = await game.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    assert.equal(landscape, 'flex');
    await game.page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await game.page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none');
    await game.page.waitForFunction(() => document.querySelector('canvas').width === 780, { timeout: 10000 });
    await game.page.close();
  });
});

// In the browser's own context (Chromium opens no second tab in a context of its own), on an
// origin of its own (localhost), so that its store and lock start empty.
describe('one game per browser', () => {
  const context = { newPage: (options) => browser.newPage(options) };
  const url = () => server.url.replace('127.0.0.1', 'localhost');
  const side = [{ width: 540, height: 960 }, { newWindow: true }];  // windows side by side

  test('a second tab waits, takes the game over, and the tab it left writes nothing more', async () => {
    const a = await GamePage.open(context, url() + '?autoplay&levels=1&trace', ...side);
    const aStart = (await a.until('the first tab\'s play count', counted)).playCount;
    assert.equal(aStart, 0);
    // Side by side: the second tab does not start a game of its own.
    const b = await GamePage.open(context, url() + '?autoplay&levels=1&trace', ...side);
    assert.equal(await untilLine(b, (l) => l.includes('another tab')), 'Kelvarro is open in another tab.');
    await a.until('the first tab\'s level', levelDone(1), 180000);
    await a.until('the first tab\'s run to end', runOver);
    const aEnd = a.state().playCount;
    assert.equal(b.traces.length, 0, 'the waiting tab runs no game');

    await press(b);
    assert.equal(await untilLine(a, (l) => l.includes('moved')), 'Kelvarro moved to another tab.');
    const bStart = (await b.until('the second tab\'s play count', counted)).playCount;
    assert.equal(bStart, aEnd, 'the second tab goes on from what the first saved');
    await b.until('the second tab\'s level', levelDone(1), 180000);
    await b.until('the second tab\'s run to end', runOver);
    const bEnd = b.state().playCount;
    await b.savedToStore();

    // The stale tab is shown and hidden again, and asked outright to save its copy.
    const stale = await a.page.evaluate(async () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('pagehide'));
      await Module.kelvarroSync();
      return Module.kelvarroSyncState();
    });
    assert.equal(stale.moved, true);
    await a.page.close();

    await b.goto(url() + '?trace');
    const saved = (await b.until('the saved play count', counted)).playCount;
    assert.equal(saved, (aEnd - aStart) + (bEnd - bStart), 'every level played in either tab is counted once');
    assert.equal(saved, bEnd);
    await b.page.close();
  });

  test('a tab frozen in the background has the game taken from it and writes nothing after', async () => {
    const a = await GamePage.open(context, url() + '?trace', ...side);
    await a.until('the drawing phase', drawing);
    await a.page.send('Page.setWebLifecycleState', { state: 'frozen' });
    const b = await GamePage.open(context, url() + '?trace', ...side);
    await untilLine(b, (l) => l.includes('another tab'));
    await press(b);  // the frozen tab cannot answer: after 5 s the lock is taken
    await b.until('the drawing phase in the second tab', drawing);
    await b.page.evaluate(() => {
      Module.FS.writeFile('/data/fresh.txt', 'from the tab that has the game');
      return Module.kelvarroSync();
    });
    await b.savedToStore();
    await a.page.send('Page.setWebLifecycleState', { state: 'active' });
    const stale = await a.page.evaluate(async () => {
      Module.FS.writeFile('/data/stale.txt', 'from the frozen tab');
      await Module.kelvarroSync();
      return Module.kelvarroSyncState();
    });
    assert.equal(stale.moved, true);
    await untilLine(a, (l) => l.includes('moved'));
    await a.page.close();
    await b.goto(url() + '?trace');
    await b.until('the drawing phase after a reload', drawing);
    assert.deepEqual(await b.page.evaluate(() => ['fresh.txt', 'stale.txt'].map((f) => Module.FS.readdir('/data').includes(f))),
      [true, false]);
    await b.page.close();
  });
});

describe('the same game as the desktop', () => {
  const desktop = desktopProgram();

  test('node runs the program headless and prints the desktop\'s level lines', async (t) => {
    const levelLines = (out) => out.split('\n').filter((l) => /^level \d+: /.test(l));
    const args = ['--headless', '--autoplay', '--levels', '5', '--seed', '7'];
    const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-web-'));
    try {
      const web = levelLines(await run(process.execPath, ['--no-experimental-fetch', path.join(webDir, 'kelvarro.js'), ...args]));
      assert.equal(web.length, 5, web.join('\n'));
      if (!desktop) return t.skip('no desktop build beside this one: only the web lines were checked');
      const native = levelLines(await run(desktop, [...args, '--data-dir', dir], desktopEnv(desktop)));
      assert.deepEqual(web, native);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('the canvas matches the desktop\'s frame of the same fixed-step run', { skip: !desktop && 'no desktop build' }, async () => {
    const frames = 360;
    const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-frame-'));
    try {
      const png = path.join(dir, 'desktop.png');
      await run(desktop, ['--fixed-step', '--autoplay', '--frames', String(frames), '--data-dir', dir, '--screenshot', png],
        desktopEnv(desktop));
      const game = await GamePage.open(browser, server.url + `?fixed-step&autoplay&frames=${frames}`);
      const page = game.page;
      await game.until('the last frame', (_, lines) => lines.some((l) => l.text.startsWith('kelvarro: run over')), 120000);
      const canvas = await page.$('canvas');
      const shot = await canvas.screenshot({ type: 'png' });
      const diff = await compare(page, readFileSync(png), shot);
      await page.close();
      // SwiftShader and llvmpipe rasterise edges and text a little differently; the scene,
      // its colours and everything's place must be the same. Per channel, on 0..255: a mean
      // difference of at most 2, and at most 1.5 % of the pixels off by more than 64.
      assert.equal(diff.width, 540);
      assert.equal(diff.height, 960);
      assert.ok(diff.mean <= 2, `mean difference ${diff.mean.toFixed(2)}`);
      assert.ok(diff.far <= 0.015, `${(diff.far * 100).toFixed(2)} % of the pixels differ by more than 64`);
      console.log(`canvas against desktop: mean ${diff.mean.toFixed(2)}, ${(diff.far * 100).toFixed(2)} % far`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('random play in the page', () => {
  test('reports what it did when the run ends, as on the desktop', async () => {
    const game = await GamePage.open(browser, server.url + '?random-play&seed=3&frames=120');
    try {
      await game.until('the run to end', (_, lines) => lines.some((l) => l.text.startsWith('kelvarro: run over')), 120000);
      assert.ok(game.lines.some((l) => /^random play: 120 frames, \d+ presses/.test(l.text)),
        game.lines.slice(-5).map((l) => l.text).join('\n'));
      assert.deepEqual(game.lines.filter((l) => l.text.startsWith('violation:')), []);
    } finally {
      await game.page.close();
    }
  });
});

describe('the known-answer crypto tests under Node', () => {
  test('the browser build of the cipher tests passes', async () => {
    const program = path.join(root, 'build/web-cmake/test_crypto_web.js');
    const out = await run(process.execPath, ['--no-experimental-fetch', program]);
    assert.match(out, /\[ {2}PASSED {2}\] \d+ tests?\./);
    assert.doesNotMatch(out, /FAILED/);
  });
});

// Decodes both pictures in the page and compares them pixel by pixel.
async function compare(page, a, b) {
  return page.evaluate(async (a64, b64) => {
    const load = (b64s) => new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = 'data:image/png;base64,' + b64s;
    });
    const [ia, ib] = await Promise.all([load(a64), load(b64)]);
    const pixels = (img) => {
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    if (ia.width !== ib.width || ia.height !== ib.height)
      return { width: ib.width, height: ib.height, mean: 255, far: 1 };
    const pa = pixels(ia), pb = pixels(ib);
    let sum = 0, far = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) {
        const d = Math.abs(pa[i + k] - pb[i + k]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 64) far++;
    }
    const n = pa.length / 4;
    return { width: ia.width, height: ia.height, mean: sum / (3 * n), far: far / n };
  }, a.toString('base64'), b.toString('base64'));
}
