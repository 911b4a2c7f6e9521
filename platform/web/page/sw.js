// The game's offline copy, served first: a launch never waits for the network. Each build of the
// page (files.json names it and lists its files with their SHA-256) is kept whole in a cache of
// its own. A launch is served from the newest whole build at once and asks in the background
// for files.json alone (a 304 when nothing changed); a new build is fetched meanwhile, only the
// files that changed and each one checked against its digest, and the next launch uses it.
'use strict';
const BuildPrefix = 'kelvarro-build-';  // page.js keeps its first downloads under the same names
const MetaCache = 'kelvarro-meta';
const CheckTimeoutMs = 30000;  // a network that never answers holds nothing up for long
// What the worker fetches itself on installing; the program's three files are the page's.
const SmallFiles = ['index.html', 'page.js', 'manifest.webmanifest', 'icon.svg'];

const scope = new URL(self.registration.scope);
const address = (name) => new URL(name, scope).href;
const MetaKey = address('kelvarro-builds.json');

// Which build launches use ("current") and which one waits, whole, for the next launch ("next");
// read once per start of the worker.
let meta = null;
async function readMeta() {
  if (!meta) {
    const kept = await (await caches.open(MetaCache)).match(MetaKey);
    meta = kept ? await kept.json() : {};
  }
  return { ...meta };
}
async function writeMeta(next) {
  meta = { ...next };
  await (await caches.open(MetaCache)).put(MetaKey, new Response(JSON.stringify(next),
    { headers: { 'Content-Type': 'application/json' } }));
}

async function digestOf(buffer) {
  const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The list of a kept build, or null.
async function listOf(build) {
  if (!build || !(await caches.has(BuildPrefix + build))) return null;
  const kept = await (await caches.open(BuildPrefix + build)).match(address('files.json'));
  return kept ? kept.json() : null;
}

// Whether every file of the build's list is kept.
async function whole(build) {
  const list = await listOf(build);
  if (!list) return false;
  const cache = await caches.open(BuildPrefix + build);
  for (const name of Object.keys(list.files))
    if (!(await cache.match(address(name)))) return false;
  return true;
}

// Keeps `response` as the build's `name` when its bytes are the ones the build's list names.
async function keep(build, name, response) {
  const list = await listOf(build);
  const entry = list?.files[name];
  if (!entry) return false;
  const bytes = await response.arrayBuffer();
  if (bytes.byteLength !== entry.size || (await digestOf(bytes)) !== entry.sha256) return false;
  const headers = new Headers();
  for (const h of ['Content-Type', 'ETag', 'Last-Modified'])
    if (response.headers.has(h)) headers.set(h, response.headers.get(h));
  await (await caches.open(BuildPrefix + build)).put(address(name), new Response(bytes, { headers }));
  return true;
}

// Fetches the files of a new build that the kept one lacks; the others are copied. Resolves once
// the new build is kept whole; rejects when a file does not arrive or is not the one listed
// (a server halfway through putting a build up: the next launch tries again).
async function prepare(list, listText, kept, signal) {
  const cache = await caches.open(BuildPrefix + list.build);
  await cache.put(address('files.json'), new Response(listText,
    { headers: { 'Content-Type': 'application/json' } }));
  const old = await listOf(kept);
  const oldCache = old && await caches.open(BuildPrefix + kept);
  for (const [name, entry] of Object.entries(list.files)) {
    if (await cache.match(address(name))) continue;
    const same = old?.files[name]?.sha256 === entry.sha256 && await oldCache.match(address(name));
    if (same) {
      await cache.put(address(name), same);
      continue;
    }
    const response = await fetch(address(name), { cache: 'no-cache', signal });
    if (!response.ok || !(await keep(list.build, name, response)))
      throw new Error(`${name} of build ${list.build} did not arrive whole`);
  }
}

// Asks for files.json; a new build is prepared for the next launch.
async function checkForUpdate(current) {
  const stop = new AbortController();
  const timer = setTimeout(() => stop.abort(), CheckTimeoutMs);
  try {
    const response = await fetch(address('files.json'), { cache: 'no-cache', signal: stop.signal });
    if (!response.ok) return;
    const text = await response.text();
    const list = JSON.parse(text);
    if (!list.build || !list.files || list.build === current) return;
    await prepare(list, text, current, stop.signal);
    const now = await readMeta();
    if (now.current === list.build) return;
    await writeMeta({ ...now, next: list.build });
    for (const client of await self.clients.matchAll({ type: 'window' }))
      client.postMessage({ kelvarro: 'new-build', build: list.build });
  } catch (e) {
    console.log('kelvarro: no new build this time:', e.message);
  } finally {
    clearTimeout(timer);
  }
}

// The build a launch uses: the one waiting for it, else the current one, else (the first visit
// was kept by the page itself) any whole build. Earlier builds go, but the one just before, which
// an open page may still ask for.
async function launchBuild() {
  const now = await readMeta();
  if (now.next && await whole(now.next)) {
    await writeMeta({ current: now.next });
    for (const name of await caches.keys())
      if (name.startsWith(BuildPrefix) && name !== BuildPrefix + now.next && name !== BuildPrefix + now.current)
        await caches.delete(name);
    return now.next;
  }
  if (now.current) return now.current;
  for (const name of await caches.keys()) {
    const build = name.startsWith(BuildPrefix) && name.slice(BuildPrefix.length);
    if (build && await whole(build)) {
      await writeMeta({ current: build });
      return build;
    }
  }
  return null;
}

async function serve(event, name, launch, asked) {
  const build = launch ? await launchBuild() : (await readMeta()).current;
  if (launch) event.waitUntil(checkForUpdate(build));
  // A page asks for the files of the build it started with (?build=), which stays kept.
  const from = asked && await caches.has(BuildPrefix + asked) ? asked : build;
  if (from) {
    const hit = await (await caches.open(BuildPrefix + from)).match(address(name));
    if (hit) return hit;
  }
  // Not kept: from the network, and kept once it checks out.
  const response = await fetch(event.request);
  if (response.ok && from) event.waitUntil(keep(from, name, response.clone()).catch(() => false));
  return response;
}

self.addEventListener('install', (event) => {
  // The page keeps what it downloads on a first visit. The worker adds what an earlier worker
  // kept of this build (its digest the list's), then the page's small files (from the browser's
  // own cache, revalidated) once the list says which build they are.
  event.waitUntil((async () => {
    try {
      const response = await fetch(address('files.json'), { cache: 'no-cache' });
      if (response.ok) {
        const text = await response.text();
        const list = JSON.parse(text);
        const cache = await caches.open(BuildPrefix + list.build);
        if (!(await cache.match(address('files.json'))))
          await cache.put(address('files.json'), new Response(text,
            { headers: { 'Content-Type': 'application/json' } }));
        // The page itself under the address it was opened at (its flags and all), which the
        // browser has just fetched: a revalidation, not a second download.
        const opened = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
          .map((c) => new URL(c.url)).find((u) => u.origin === scope.origin && u.pathname.startsWith(scope.pathname));
        const sources = { 'index.html': opened ? opened.href : address('index.html') };
        for (const name of Object.keys(list.files)) {
          if (await cache.match(address(name))) continue;
          const earlier = await caches.match(address(name), { ignoreSearch: true });
          if (earlier && await keep(list.build, name, earlier)) continue;
          if (!SmallFiles.includes(name)) continue;
          const file = await fetch(sources[name] || address(name));
          if (file.ok) await keep(list.build, name, file);
        }
      }
    } catch (e) {
      console.log('kelvarro: the offline copy waits for the next visit:', e.message);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  // Caches of earlier workers, which kept the page another way.
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('kelvarro-v')).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const launch = request.mode === 'navigate';
  // The page's address carries the game's flags; every launch is the page itself.
  const name = launch ? 'index.html' : url.pathname.slice(scope.pathname.length);
  if (!name || name === 'sw.js') return;
  event.respondWith(serve(event, name, launch, url.searchParams.get('build')));
});
