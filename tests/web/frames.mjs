// The page's frames on a phone (by hand: node tests/web/frames.mjs, after make web): an
// autoplayed game at 390 x 844 points under Chromium's CPU throttling (1x, 4x, 6x: a quiet
// machine, a mid-range phone, a low-end one) at pixel ratios 1 and 3, the canvas sized as the page
// sizes it (at most a ratio of 2, lower while frames come late); CAPS=1,2,99 sets the page's cap
// instead (99: none). Per run: the canvas it ended with, frames a second, the 99th percentile of
// the time between frames, and the page's own work per frame (the animation-frame callback: the
// game's step and its GL calls). Prints one table row per run.
import { GamePage, startBrowser, startServer } from './harness.mjs';

const seconds = Number(process.env.SECONDS_PER_RUN || 6);
const rates = (process.env.RATES || '1,4,6').split(',').map(Number);
const ratios = (process.env.RATIOS || '1,3').split(',').map(Number);
const caps = process.env.CAPS ? process.env.CAPS.split(',').map(Number) : [null];

const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};

const server = await startServer();
const browser = await startBrowser();
try {
  console.log('| CPU slowdown | pixel ratio | canvas cap | canvas pixels | fps | p99 frame (ms) | page work, mean / p99 (ms) |');
  console.log('|---|---|---|---|---|---|---|');
  for (const rate of rates) {
    for (const ratio of ratios) {
      for (const cap of caps) {
        if (cap !== null && cap < 99 && cap >= ratio) continue;  // the cap changes nothing there
        const context = await browser.createBrowserContext();
        const game = await GamePage.open(context, 'about:blank',
          { width: 390, height: 844, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
        await game.page.send('Page.addScriptToEvaluateOnNewDocument', {
          source: `${cap === null ? '' : `window.kelvarroMaxPixelRatio = ${cap};`}
            const raf = window.requestAnimationFrame.bind(window);
            window.frameTimes = []; window.frameWork = [];
            window.requestAnimationFrame = (cb) => raf((t) => {
              const s = performance.now(); cb(t);
              window.frameWork.push(performance.now() - s); window.frameTimes.push(t);
            });`,
        });
        await game.page.send('Emulation.setCPUThrottlingRate', { rate });
        await game.goto(server.url + '?autoplay');
        await game.page.waitForFunction(() => window.frameTimes.length > 30, { timeout: 120000 });
        await new Promise((r) => setTimeout(r, 4000));  // into the duel
        await game.page.evaluate(() => { window.frameTimes = []; window.frameWork = []; });
        await new Promise((r) => setTimeout(r, seconds * 1000));
        const { times, work, pixels } = await game.page.evaluate(() => ({
          times: window.frameTimes, work: window.frameWork,
          pixels: `${document.querySelector('canvas').width} x ${document.querySelector('canvas').height}`,
        }));
        const gaps = times.slice(1).map((t, i) => t - times[i]);
        const fps = (times.length - 1) / ((times.at(-1) - times[0]) / 1000);
        const mean = work.reduce((a, b) => a + b, 0) / work.length;
        const capped = cap === null ? 'the page\'s' : cap >= 99 ? 'none' : cap;
        console.log(`| ${rate}x | ${ratio} | ${capped} | ${pixels} | ${fps.toFixed(1)} | `
          + `${percentile(gaps, 0.99).toFixed(1)} | ${mean.toFixed(1)} / ${percentile(work, 0.99).toFixed(1)} |`);
        await context.close();
      }
    }
  }
} finally {
  await browser.close();
  await server.stop();
}
