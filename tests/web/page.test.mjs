// The browser build as a player meets it: the page in headless Chromium (SwiftShader's WebGL 2),
// touched through Chromium's DevTools pipe, followed through the trace the game prints to the console.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  GamePage, desktopEnv, desktopProgram, drawing, onPixels, root, run, startBrowser, startLieFi, startServer,
  webDir,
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

  test('turned sideways mid-duel, the game waits under the cover and goes on where it was', async () => {
    const sideways = { width: 960, height: 540, isMobile: true, hasTouch: true };
    const upright = { width: 540, height: 960, isMobile: true, hasTouch: true };
    await game.page.evaluate(() => { Module.kelvarroShown = (f) => { window.shownFrame = f; }; });
    await game.page.setViewport(sideways);
    const before = await game.until('the pause', (st) => st.paused?.includes('orientation'));
    const paused = game.matched;
    assert.equal(before.result, '', 'the level was still on when the phone turned');
    const cover = await game.page.evaluate(() => ({
      turn: getComputedStyle(document.getElementById('turn')).display, sound: Module.kelvarroAudioStates(),
    }));
    assert.equal(cover.turn, 'flex');
    assert.ok(cover.sound.every((st) => st === 'suspended'), `the sound under the cover: ${cover.sound}`);
    // Four seconds of the page's frames under the cover: the enemy's timer, the warriors and the
    // level stand still (before, the enemy pushed the player out within six).
    const shown = await game.page.evaluate(() => window.shownFrame);
    await game.page.waitForFunction((f) => window.shownFrame >= f + 240, { timeout: 60000 }, shown);
    const duel = ['playerX', 'enemyX', 'playerState', 'enemyState', 'result'];
    const moved = game.traces.slice(paused + 1).filter((t) => duel.some((k) => k in t && JSON.stringify(t[k]) !== JSON.stringify(before[k])));
    assert.deepEqual(moved, [], 'nothing of the duel changed under the cover');

    await game.page.setViewport(upright);
    const after = await game.until('the duel on again', (st) => st.paused.length === 0, 30000, paused + 1);
    for (const k of duel) assert.deepEqual(after[k], before[k], k);
    await game.page.waitForFunction(() => Module.kelvarroAudioStates().every((st) => st === 'running'), { timeout: 10000 });
    await game.until('the duel going on', (st) => duel.some((k) => st[k] !== before[k]), 60000, game.matched + 1);
  });
});

describe('a page hidden during an advertisement', () => {
  test('holds the sound and the game while hidden and gives both back when shown', async () => {
    const game = await GamePage.open(browser, server.url + '?ads-demo&trace', { width: 540, height: 960, hasTouch: true, isMobile: true });
    let other;
    try {
      await game.until('the drawing phase', drawing);
      await game.tap(0.5, 0.2);  // the first touch starts the sound
      await game.page.waitForFunction(() => Module.kelvarroAudioStates().every((st) => st === 'running'), { timeout: 10000 });
      await game.until('the advertisement', (st) => st.paused?.includes('advertisement'), 60000);
      other = await browser.newPage();  // a tab in front of the game's, in its window
      await game.page.waitForFunction(() => document.hidden);
      const hidden = await game.page.evaluate(() => Module.kelvarroAudioStates());
      assert.ok(hidden.every((st) => st === 'suspended'), `the sound behind another tab: ${hidden}`);

      const from = game.traces.length;
      await game.page.bringToFront();
      await game.page.waitForFunction(() => Module.kelvarroAudioStates().every((st) => st === 'running'), { timeout: 10000 });
      // The first frame back is still paused (the time away is no game time); the next one plays.
      await game.until('the page shown again', (st) => st.paused.includes('hidden'), 30000, from);
      await game.until('the pause of the hidden page over', (st) => !st.paused.includes('hidden'), 30000, game.matched + 1);
    } finally {
      await other?.close();
      await game.page.close();
    }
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
    await offlineCopyWhole(game);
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
// A copy of the build, served on a port (so an origin) of its own; its answers are counted.
async function servedCopy() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-served-'));
  cpSync(webDir, folder, { recursive: true });
  const copy = { folder, server: await startServer({ folder }) };
  copy.stop = async () => {
    await copy.server.stop();
    rmSync(folder, { recursive: true, force: true });
  };
  return copy;
}

// Waits until the service worker has the page and keeps a whole build of it offline.
async function offlineCopyWhole(game) {
  await game.page.waitForFunction(async () => {
    if (!navigator.serviceWorker.controller) return false;
    for (const name of await caches.keys()) {
      if (!name.startsWith('kelvarro-build-')) continue;
      const cache = await caches.open(name);
      const list = await cache.match(new URL('files.json', location.href).href);
      if (!list) continue;
      const names = Object.keys((await list.json()).files);
      if ((await Promise.all(names.map((n) => cache.match(new URL(n, location.href).href)))).every(Boolean)) return true;
    }
    return false;
  }, { timeout: 30000 }).catch(async (e) => {
    const kept = await game.page.evaluate(async () => {
      const out = { controlled: !!navigator.serviceWorker.controller };
      for (const name of await caches.keys()) out[name] = (await (await caches.open(name)).keys()).map((r) => r.url);
      return out;
    });
    throw new Error(`the offline copy is not whole: ${JSON.stringify(kept)}`);
  });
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
  // Each case in a browser context of its own: no offline copy, store or worker of another.
  let contexts = [];
  const fresh = async () => {
    const context = await browser.createBrowserContext();
    contexts.push(context);
    return context;
  };
  after(async () => {
    for (const c of contexts) await c.close().catch(() => {});
    contexts = [];
  });

  test('flags that make no sense are refused with the desktop\'s line', async () => {
    const context = await fresh();
    for (const [query, line] of [
      ['?headless', "kelvarro: --headless has no meaning in a page: a page always draws (see kelvarro --help)"],
      ['?seed=NaN', "kelvarro: --seed takes a whole number from 0 to 18446744073709551615, not 'NaN' (see kelvarro --help)"],
    ]) {
      const game = await GamePage.open(context, server.url + query);
      assert.equal(await untilLine(game, (l) => l.startsWith('kelvarro:')), line);
      await game.page.close();
    }
  });

  test('?help shows what the address takes, in a page\'s words', async () => {
    const game = await GamePage.open(await fresh(), server.url + '?help');
    assert.equal(await untilLine(game, (l) => !l.startsWith('Loading')), 'Kelvarro');
    const text = await game.page.evaluate(() => document.querySelector('#status pre').textContent);
    assert.match(text, /\?autoplay&levels=3/);
    assert.match(text, /^ {2}levels=N\n {6}With autoplay: stop after N finished levels/m);
    for (const desktop of ['--', 'XDG', '  data-dir', '  headless', 'KELVARRO_ASSETS'])
      assert.ok(!text.includes(desktop), `${desktop} in a page's help:\n${text}`);
    await game.page.close();
  });

  test('a failed download says which file, and its button tries again', async () => {
    const game = await GamePage.open(await fresh(), 'about:blank');
    await game.page.send('Network.enable');
    await game.page.send('Network.setBlockedURLs', { urls: ['*/kelvarro.data*'] });
    await game.goto(server.url + '?trace');
    assert.equal(await untilLine(game, (l) => l.startsWith('Could not')),
      'Could not download kelvarro.data: no network, or the server did not answer.');
    await game.page.send('Network.setBlockedURLs', { urls: [] });
    await press(game);
    await game.until('the drawing phase after trying again', drawing);
    await game.page.close();
  });

  test('a download that is not the game\'s says it was damaged, and Try again loads the game', async () => {
    // A network that signs the player in first answers with its own page: a server whose
    // kelvarro.wasm is that page.
    const copy = await servedCopy();
    const wasm = path.join(copy.folder, 'kelvarro.wasm');
    const real = readFileSync(wasm);
    writeFileSync(wasm, '<!doctype html><title>Sign in to the Wi-Fi</title>');
    try {
      const game = await GamePage.open(await fresh(), copy.server.url + '?trace');
      const damaged = /^The download was damaged: kelvarro\.wasm is not WebAssembly\. /;
      assert.match(await untilLine(game, (l) => l.startsWith('The download')), damaged);
      writeFileSync(wasm, real);
      await press(game);
      await game.until('the drawing phase after trying again', drawing);

      // A damaged file in the offline copy is forgotten by Try again.
      await offlineCopyWhole(game);
      await game.page.evaluate(async () => {
        const url = new URL('kelvarro.wasm', location.href).href;
        for (const name of await caches.keys())
          if (name.startsWith('kelvarro-build-')) await (await caches.open(name)).put(url, new Response('<html>'));
      });
      await game.goto(copy.server.url + '?trace');
      assert.match(await untilLine(game, (l) => l.startsWith('The download')), damaged);
      await press(game);
      await game.until('the drawing phase after trying again', drawing);
      await game.page.close();
    } finally {
      await copy.stop();
    }
  });

  test('a browser without WebGL 2 is told so', async () => {
    const game = await GamePage.open(await fresh(), 'about:blank');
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
    const game = await GamePage.open(await fresh(), server.url + '?trace',
      { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    // Paused from its first frame: the splash waits under the cover too.
    await game.until('the game paused under the cover', (st) => st.paused?.includes('orientation'));
    const landscape = await game.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    assert.equal(landscape, 'flex');
    await game.page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await game.page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none');
    await game.until('the drawing phase once upright', drawing);
    // 780 pixels across at a ratio of 2; fewer only where the page lowered it for late frames.
    await game.page.waitForFunction(() => {
      const c = document.querySelector('canvas');
      return c.width >= 390 && c.width <= 780 && Math.abs(c.width / c.height - 390 / 844) < 0.01;
    }, { timeout: 10000 });
    await game.page.close();
  });
});

// The offline copy, served first, on a copy of the build and a server (and so an origin) of its
// own, whose answers are counted.
describe('offline first', () => {
  let copy, context, game;
  const phone = { width: 390, height: 844, isMobile: true, hasTouch: true };
  before(async () => {
    copy = await servedCopy();
    context = await browser.createBrowserContext();
  });
  after(async () => {
    await context?.close();
    await copy?.stop();
  });
  const since = (mark) => copy.server.requests.slice(mark);
  const bytes = (requests) => requests.reduce((n, r) => n + r.read + r.written, 0);
  const file = (r) => r.path.split('?')[0];

  test('the first visit downloads each file once; a launch with nothing new asks only whether there is', async () => {
    game = await GamePage.open(context, copy.server.url + '?trace', phone);
    await game.until('the drawing phase', drawing);
    await offlineCopyWhole(game);
    const downloaded = copy.server.requests.filter((r) => r.status === 200).map(file);
    assert.deepEqual(downloaded.filter((f, i) => downloaded.indexOf(f) !== i), [], downloaded.join(' '));
    for (const f of ['/kelvarro.js', '/kelvarro.wasm', '/kelvarro.data']) assert.ok(downloaded.includes(f), f);

    const mark = copy.server.requests.length;
    await game.goto(copy.server.url + '?trace');
    await game.until('the drawing phase from the offline copy', drawing);
    // The worker's question (files.json) is on its way once the page has launched.
    const deadline = Date.now() + 20000;
    while (!since(mark).some((r) => file(r) === '/files.json') && Date.now() < deadline)
      await new Promise((r) => setTimeout(r, 100));
    const warm = since(mark);
    const list = warm.map((r) => `${r.status} ${r.path} ${r.read + r.written} B`).join('\n');
    assert.ok(warm.some((r) => file(r) === '/files.json'), `no question about a new build:\n${list}`);
    assert.ok(warm.every((r) => r.status === 304), `only revalidations:\n${list}`);
    assert.ok(warm.length <= 3, `a few requests:\n${list}`);
    assert.ok(bytes(warm) <= 20000, `${bytes(warm)} bytes on the wire:\n${list}`);
    console.log(`a launch with nothing new: ${warm.length} requests, ${bytes(warm)} bytes`);
  });

  test('with a server that takes connections and never answers, a launch plays from the offline copy', async () => {
    const port = copy.server.port;
    await copy.server.stop();
    const lieFi = await startLieFi(port);
    try {
      const start = Date.now();
      await game.goto(copy.server.url + '?trace');
      await game.until('the drawing phase on lie-fi', drawing, 10000);
      console.log(`the drawing phase on lie-fi after ${Date.now() - start} ms`);
    } finally {
      await lieFi.stop();
      copy.server = await startServer({ folder: copy.folder, port });
    }
  });

  test('a new build comes in the background, only what changed, and the next launch starts it', async () => {
    // A new build whose page differs: the list names its page.js anew.
    const page = path.join(copy.folder, 'page.js');
    writeFileSync(page, readFileSync(page, 'utf8') + "\nwindow.kelvarroBuildMark = 'two';\n");
    const list = JSON.parse(readFileSync(path.join(copy.folder, 'files.json'), 'utf8'));
    const bytesOf = readFileSync(page);
    list.files['page.js'] = { size: bytesOf.length, sha256: createHash('sha256').update(bytesOf).digest('hex') };
    list.build = createHash('sha256').update(Object.entries(list.files).map(([n, e]) => `${n} ${e.sha256}\n`).join(''))
      .digest('hex').slice(0, 16);
    writeFileSync(path.join(copy.folder, 'files.json'), JSON.stringify(list, null, 2));

    const mark = copy.server.requests.length;
    await game.goto(copy.server.url + '?trace');
    await game.until('the drawing phase of the kept build', drawing);
    assert.equal(await game.page.evaluate(() => window.kelvarroBuildMark), undefined, 'the kept build launched');
    await game.until('the new build kept', (_, lines) => lines.some((l) => l.text.includes(`build ${list.build} is kept`)), 30000);
    const fetched = since(mark).filter((r) => r.status === 200).map(file).sort();
    assert.deepEqual(fetched, ['/files.json', '/page.js']);

    await game.goto(copy.server.url + '?trace');
    await game.until('the drawing phase of the new build', drawing);
    assert.equal(await game.page.evaluate(() => window.kelvarroBuildMark), 'two');
    await game.page.close();
  });
});

// A reload at the very frame whose picture first shows a level's result: the page reloads from
// inside that frame, once the picture is on the canvas.
const ReloadAtResult = `(() => {
  let result = null, reloading = false;
  Object.defineProperty(window, 'Module', { configurable: true, set(m) {
    Object.defineProperty(window, 'Module', { value: m, writable: true, configurable: true });
    const print = m.print;
    m.print = (text) => {
      if (result === null && /"result":"Level (Complete|Failed)!"/.test(text)) result = JSON.parse(text).frame;
      print(text);
    };
    m.kelvarroShown = (frame) => {
      if (result !== null && frame >= result && !reloading) { reloading = true; location.reload(); }
    };
  } });
})();`;

// The page's loads, one list of merged trace states per document (its frames count from 1).
function documents(traces) {
  const docs = [];
  let last = Infinity, merged = {};
  for (const t of traces) {
    if (t.frame <= last) {
      docs.push([]);
      merged = {};
    }
    last = t.frame;
    merged = { ...merged, ...t };
    docs.at(-1).push(merged);
  }
  return docs;
}

describe('a result is kept at once', () => {
  test('a reload in the frame that first shows a level\'s result keeps it, 20 times of 20', async () => {
    // Four pages side by side, five reloads each: each load plays a level and reloads at its end.
    const pages = 4, each = 5;
    const contexts = await Promise.all(Array.from({ length: pages }, () => browser.createBrowserContext()));
    try {
      const runs = await Promise.all(contexts.map(async (context) => {
        const game = await GamePage.open(context, 'about:blank', { width: 180, height: 320 });  // small: four pages draw at once
        await game.page.send('Page.addScriptToEvaluateOnNewDocument', { source: ReloadAtResult });
        await game.goto(server.url + '?autoplay&trace');
        await game.until(`${each} reloads at a result`, () => documents(game.traces).length > each, 300000);
        await game.page.close();
        return documents(game.traces);
      }));
      const kept = [];
      for (const docs of runs) {
        for (let i = 0; i < each; i++) {
          const shown = docs[i].find((st) => /^Level (Complete|Failed)!$/.test(st.result ?? ''));
          const next = docs[i + 1].find((st) => Number.isInteger(st.playCount));
          assert.ok(shown && next, `load ${i}: a result, then a load that read the profile`);
          kept.push({ shown: [shown.playCount, shown.coins], stored: [next.playCount, next.coins] });
        }
      }
      const lost = kept.filter((k) => k.shown.join() !== k.stored.join());
      assert.deepEqual(lost, [], `${kept.length - lost.length} of ${kept.length} results kept`);
    } finally {
      for (const c of contexts) await c.close().catch(() => {});
    }
  });
});

// The world to the screen's edges at every portrait shape of a phone, the HUD and controls inside
// the safe area the page reports.
describe('the whole screen, inside its safe area', () => {
  const Bar = [13, 15, 23];  // RenderSystem's colour around a picture that does not fill the window
  const Hud = [52, 64, 84];  // the level's and the coins' panels at the top
  const phone = (width, height) => ({ width, height, isMobile: true, hasTouch: true });

  // How many rows or columns at each edge of the page's picture are (nearly) all bar.
  async function bars(game) {
    const png = await game.page.screenshot({ encoding: 'base64' });
    return onPixels(game.page, png, (px, width, height, bar) => {
      const isBar = (x, y) => { const i = 4 * (y * width + x); return [0, 1, 2].every((k) => Math.abs(px[i + k] - bar[k]) <= 4); };
      const row = (y) => { let n = 0; for (let x = 0; x < width; x++) n += isBar(x, y); return n / width; };
      const col = (x) => { let n = 0; for (let y = 0; y < height; y++) n += isBar(x, y); return n / height; };
      const run = (test, from, step, count) => { let n = 0; while (n < count && test(from + n * step) > 0.9) n++; return n; };
      return { top: run(row, 0, 1, height), bottom: run(row, height - 1, -1, height),
        left: run(col, 0, 1, width), right: run(col, width - 1, -1, width) };
    }, Bar);
  }

  test('the world fills 360 x 640, 390 x 844 and 412 x 915 edge to edge, with no bar', async () => {
    for (const [width, height] of [[360, 640], [390, 844], [412, 915]]) {
      // A context each: a closed tab may still hold the game's lock for a moment.
      const context = await browser.createBrowserContext();
      try {
        const game = await GamePage.open(context, server.url + '?trace', phone(width, height));
        await game.until('the drawing phase', drawing);
        assert.deepEqual(await game.pictureArea(), { x: 0, y: 0, w: 1, h: 1 }, `the picture at ${width} x ${height}`);
        assert.deepEqual(await bars(game), { top: 0, bottom: 0, left: 0, right: 0 }, `bars at ${width} x ${height}`);
      } finally {
        await context.close();
      }
    }
  });

  test('the HUD and the controls keep out of the safe-area insets the page reports', async () => {
    const context = await browser.createBrowserContext();
    try {
      const game = await GamePage.open(context, server.url + '?trace', phone(390, 844));
      await game.until('the drawing phase', drawing);
      const boxes = async () => {
        const a = await game.pictureArea();
        const css = ([x0, y0, x1, y1]) => [x0, (a.y + y0 * a.h) * 844, x1, (a.y + y1 * a.h) * 844];
        const hud = await game.boxOf(Hud, [0, 0, 1, 0.3], 8), fight = await game.boxOf(FightRed, [0, 0.6, 1, 1]);
        assert.ok(hud && fight, 'the HUD and FIGHT! are on the canvas');
        return { hudTop: css(hud)[1], fightBottom: css(fight)[3] };
      };
      const free = await boxes();
      // A notch of 59 CSS pixels and a gesture bar of 34, as on a phone of this size.
      const insets = { top: 59, bottom: 34 };
      assert.ok(free.hudTop < insets.top, `without insets the HUD starts at ${free.hudTop}: nothing to show`);
      await game.page.send('Emulation.setSafeAreaInsetsOverride',
        { insets: { top: insets.top, topMax: insets.top, bottom: insets.bottom, bottomMax: insets.bottom } });
      let inside;
      const deadline = Date.now() + 10000;
      do {
        inside = await boxes();
      } while ((inside.hudTop < insets.top || inside.fightBottom > 844 - insets.bottom) && Date.now() < deadline);
      assert.ok(inside.hudTop >= insets.top, `the HUD starts ${inside.hudTop} px from the top`);
      assert.ok(inside.fightBottom <= 844 - insets.bottom, `FIGHT! ends ${844 - inside.fightBottom} px from the bottom`);
      await game.page.close();
    } finally {
      await context.close();
    }
  });
});

describe('frames at a phone\'s pixel ratio', () => {
  test('frames that come late lower the canvas\'s ratio a quarter at a time to 1, unless the game\'s own work is long', async () => {
    // A screen whose frames come every 40 ms (the frames' times as the page sees them), with the
    // game's work as it is: the pixels are what the frames wait for. Then with 12 ms more work a
    // frame: the processor is, and fewer pixels would not help.
    // Each judgement takes two seconds of frames (50 here); a step down takes two in a row, the
    // first (loading) passed over: four steps within twelve, none within five.
    for (const [work, expected, judgements] of [[0, [780, 682, 585, 487, 390], 12], [12, [780], 5]]) {
      const context = await browser.createBrowserContext();
      try {
        const game = await GamePage.open(context, 'about:blank', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        await game.page.send('Page.addScriptToEvaluateOnNewDocument', {
          // The page wraps what it finds; the game's own callbacks get the extra work.
          source: `const raf = window.requestAnimationFrame.bind(window);
            window.fakeFrames = 0;
            const screen = (cb) => raf(() => cb(40 * ++window.fakeFrames));
            let page = null;
            Object.defineProperty(window, 'requestAnimationFrame', { configurable: true,
              get: () => page ?? screen,
              set: (f) => { page = (cb) => f((t) => {
                const until = performance.now() + ${work};
                cb(t);
                while (performance.now() < until) {}
              }); },
            });`,
        });
        await game.goto(server.url + '?trace');
        await game.until('the drawing phase', drawing);
        const widths = [];
        const start = await game.page.evaluate(() => window.fakeFrames);
        for (;;) {
          const { w, n } = await game.page.evaluate(() => ({ w: document.querySelector('canvas').width, n: window.fakeFrames }));
          if (w !== widths.at(-1)) widths.push(w);
          if (w === 390 || n > start + 50 * judgements) break;
          await new Promise((r) => setTimeout(r, 100));
        }
        // 390 CSS pixels at ratios of 2, 1.75, 1.5, 1.25 and 1.
        assert.deepEqual(widths, expected, `${work} ms more work a frame`);
        await game.page.close();
      } finally {
        await context.close();
      }
    }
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
  // scripts/web-test.sh builds the desktop program when make test has not.
  const desktop = desktopProgram();
  const needDesktop = () => assert.ok(desktop, 'no desktop build beside the browser one: make release first');

  test('node runs the program headless and prints the desktop\'s level lines', async () => {
    const levelLines = (out) => out.split('\n').filter((l) => /^level \d+: /.test(l));
    const args = ['--headless', '--autoplay', '--levels', '5', '--seed', '7'];
    const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-web-'));
    try {
      const web = levelLines(await run(process.execPath, ['--no-experimental-fetch', path.join(webDir, 'kelvarro.js'), ...args]));
      assert.equal(web.length, 5, web.join('\n'));
      needDesktop();
      const native = levelLines(await run(desktop, [...args, '--data-dir', dir], desktopEnv(desktop)));
      assert.deepEqual(web, native);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('the canvas matches the desktop\'s frame of the same fixed-step run', async () => {
    needDesktop();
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
