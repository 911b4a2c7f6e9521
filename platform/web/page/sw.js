// The game's offline copy: every file of the page is fetched from the network when it can be
// (so a new build is seen at once) and kept; without a network the kept copy is served.
'use strict';
const CACHE = 'kelvarro-v2';
const FILES = ['./', 'index.html', 'page.js', 'files.json', 'kelvarro.js', 'kelvarro.wasm',
               'kelvarro.data', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      // The page's address carries the game's flags; its copy is kept without them.
      const key = new URL(request.url);
      key.search = '';
      // Held by the event, or the worker may be stopped before the copy is written.
      event.waitUntil(caches.open(CACHE).then((c) => c.put(key, copy)));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true })));
});
