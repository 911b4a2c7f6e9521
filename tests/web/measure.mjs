// The browser build's figures, measured in one run (by hand: node tests/web/measure.mjs, after
// make web and make release): the gzipped download, the time from page load to the first
// drawing-phase frame, the frame rate of an autoplayed duel under SwiftShader beside the desktop
// program's on llvmpipe, and the pictures of the page at a phone's size for docs/.
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  GamePage, desktopEnv, desktopProgram, drawing, root, run, startBrowser, startServer, webDir,
} from './harness.mjs';

// Frames a second over `seconds` of duel, from trace lines (frame, realtime).
function duelFps(traces, seconds = 5) {
  let merged = {}, start = null;
  for (const t of traces) {
    merged = { ...merged, ...t };
    if (!merged.startWar || merged.attackButton === undefined) continue;
    if (!start) { start = { frame: t.frame, realtime: t.realtime }; continue; }
    if (t.realtime - start.realtime >= seconds)
      return (t.frame - start.frame) / (t.realtime - start.realtime);
  }
  return NaN;
}

const sizes = {};
let total = 0;
for (const f of ['kelvarro.wasm', 'kelvarro.js', 'kelvarro.data']) {
  const bytes = readFileSync(path.join(webDir, f));
  const gz = gzipSync(bytes, { level: 9 }).length;
  sizes[f] = { bytes: bytes.length, gzipped: gz };
  total += gz;
}
console.log('download (gzip -9):');
for (const [f, s] of Object.entries(sizes))
  console.log(`  ${f}: ${(s.bytes / 1e6).toFixed(2)} MB, ${(s.gzipped / 1e6).toFixed(2)} MB gzipped`);
console.log(`  together: ${(total / 1e6).toFixed(2)} MB gzipped`);

const server = await startServer();
const browser = await startBrowser();
try {
  // What a browser downloads from make web-serve, which compresses as a host does.
  const files = ['', 'page.js', 'files.json', 'kelvarro.js', 'kelvarro.wasm', 'kelvarro.data',
    'manifest.webmanifest', 'icon.svg', 'sw.js'];
  let wire = 0;
  for (const f of files) {
    const r = await fetch(server.url + f, { headers: { 'Accept-Encoding': 'gzip' } });
    const length = Number(r.headers.get('Content-Length'));
    await r.arrayBuffer();
    wire += length;
  }
  console.log(`over the wire from make web-serve (gzip): ${(wire / 1e6).toFixed(2)} MB for the page's ${files.length} files`);

  // A new browser context per load: nothing cached, no saved profile, no service worker.
  const loads = [];
  for (let i = 0; i < 3; i++) {
    const context = await browser.createBrowserContext();
    const game = await GamePage.open(context, server.url + '?trace');
    const s = await game.until('the drawing phase', drawing);
    loads.push(game.traces.find((t) => t.frame === s.frame)?.at ?? NaN);
    await context.close();
  }
  loads.sort((a, b) => a - b);
  console.log(`page load to the first drawing-phase frame: ${loads.map((t) => (t / 1000).toFixed(2)).join(', ')} s (median ${(loads[1] / 1000).toFixed(2)} s)`);

  {
    const context = await browser.createBrowserContext();
    const game = await GamePage.open(context, server.url + '?autoplay&trace');
    await game.until('six seconds of duel', () => duelFps(game.traces, 6) > 0, 120000);
    console.log(`autoplayed duel in headless Chromium (SwiftShader): ${duelFps(game.traces, 6).toFixed(1)} frames a second`);
    await context.close();
  }

  const desktop = desktopProgram();
  if (desktop) {
    const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-measure-'));
    const env = desktopEnv(desktop);
    const traces = (out) => out.split('\n').filter((l) => l.startsWith('{"frame"')).map((l) => JSON.parse(l));
    const paced = traces(await run(desktop, ['--autoplay', '--levels', '1', '--trace', '--data-dir', dir], env));
    const t0 = Date.now();
    await run(desktop, ['--fixed-step', '--autoplay', '--frames', '1000', '--data-dir', dir], env);
    const unpaced = 1000 / ((Date.now() - t0) / 1000);
    console.log(`the desktop program (${path.relative(root, desktop)}, Mesa llvmpipe offscreen): duel ${duelFps(paced, 6).toFixed(1)} frames a second paced to 60; ${unpaced.toFixed(0)} frames a second unpaced (--fixed-step, 1000 frames from start)`);
    rmSync(dir, { recursive: true, force: true });
  }

  // The page on a phone: 390 x 844 points at a pixel ratio of 3.
  const context = await browser.createBrowserContext();
  const game = await GamePage.open(context, server.url + '?trace',
    { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = game.page;
  await game.until('the drawing phase', drawing);
  // A sword: blade, guard, grip.
  await game.stroke([[0.5, 0.62], [0.5, 0.55], [0.5, 0.48], [0.5, 0.41], [0.5, 0.34]], 25);
  await game.stroke([[0.6, 0.6], [0.5, 0.6], [0.4, 0.6]], 25);
  await game.stroke([[0.5, 0.61], [0.5, 0.66]], 25);
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: path.join(root, 'docs/web-phone-drawing.png') });
  await game.tap(...(await game.find([228, 95, 85], [0.5, 0.6, 1, 1])));
  await game.until('the duel', (st) => st.startWar === true && st.attackButton === true, 60000);
  await new Promise((r) => setTimeout(r, 1500));
  await page.screenshot({ path: path.join(root, 'docs/web-phone-duel.png') });
  const canvas = await page.$eval('canvas', (c) => [c.width, c.height, window.devicePixelRatio]);
  console.log(`phone pictures: docs/web-phone-drawing.png, docs/web-phone-duel.png (canvas ${canvas[0]} x ${canvas[1]} pixels at a ratio of ${canvas[2]})`);
  await context.close();
} finally {
  await browser.close();
  server.stop();
}
