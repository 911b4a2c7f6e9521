// Analytics from the page: a ClickHouse server and its front of its own (scripts/analytics.sh, in a
// temporary folder), two levels played with ?analytics-url, every event of the page's local log in the
// table; and a page being hidden sends what waits in its outbox with fetch's keepalive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { GamePage, root, startBrowser, startServer } from './harness.mjs';

const script = path.join(root, 'scripts/analytics.sh');
let dir, insertUrl, base, server, browser;

async function select(sql) {
  const answer = await fetch(base, { method: 'POST', body: sql + ' FORMAT JSON' });
  assert.equal(answer.status, 200, await answer.clone().text());
  return (await answer.json()).data;
}

before(async () => {
  dir = mkdtempSync(path.join(os.tmpdir(), 'kelvarro-web-clickhouse-'));
  // The page posts to the front, as a device does; the checks read ClickHouse itself.
  const lines = execFileSync('bash', [script, 'up', dir], { encoding: 'utf8' }).split('\n');
  insertUrl = lines.find((l) => l.startsWith('devices: ')).slice('devices: '.length);
  base = lines.find((l) => l.startsWith('queries: ')).slice('queries: '.length);
  server = await startServer();
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
  if (dir) {
    execFileSync('bash', [script, 'down', dir]);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('two levels in the page reach the table, and a hidden page sends its outbox', async () => {
  const game = await GamePage.open(browser,
    server.url + '?autoplay&levels=2&seed=3&analytics-url=' + encodeURIComponent(insertUrl));
  await game.until('two levels', (s, lines) => lines.some((l) => l.text.startsWith('level 2:')), 180000);
  // The run goes on past the level's line (its session ends, and that is logged too): the local
  // log is read again beside the table until the two agree.
  const readLocal = () => game.page.evaluate(() => ['events', 'design'].flatMap((f) =>
    Module.FS.readFile(`/data/analytics/${f}.jsonl`, { encoding: 'utf8' }).split('\n')
      .filter((l) => l).map((l) => JSON.parse(l).id)).sort());
  let local = await readLocal();
  assert.ok(local.length > 10, `only ${local.length} local events`);
  // The page polls once a second; give it a few.
  let rows = [];
  for (let i = 0; i < 100; i++) {
    await new Promise((r) => setTimeout(r, 200));
    rows = (await select("SELECT event_id FROM kelvarro.events FINAL WHERE platform = 'web'"))
      .map((r) => r.event_id).sort();
    local = await readLocal();
    if (rows.length === local.length && rows.every((id, k) => id === local[k])) break;
  }
  assert.deepEqual(rows, local);

  // What waits in the outbox goes with the page.
  await game.page.evaluate(() => {
    const row = { event_id: 'hidden-page', event_ms: Date.now(), kind: 'event', name: 'keepalive',
      params: '{}', user_id: 'u', session_id: 's', game_version: 'test', platform: 'web-hidden',
      outbox_dropped: 0 };
    Module.FS.writeFile('/data/analytics/outbox.jsonl', JSON.stringify(row) + '\n');
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  let sent = [];
  for (let i = 0; i < 50 && !sent.length; i++) {
    await new Promise((r) => setTimeout(r, 200));
    sent = await select("SELECT name FROM kelvarro.events WHERE event_id = 'hidden-page'");
  }
  assert.deepEqual(sent, [{ name: 'keepalive' }]);
  assert.deepEqual(game.errors, []);
  await game.page.close();
});
