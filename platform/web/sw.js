// The page's service worker: keeps the files the page loads, so that the page opens and
// works without a network once it has been opened, and serves every one of them with
// the two headers that isolate the page across origins, so that the threaded build may
// share memory with its workers on any static host. The cache is named after the build:
// a new build installs a new cache on the next visit and the old one is dropped.
'use strict';
var CACHE = 'zorvik-@ZORVIK_BUILD@';
var FILES = ['./', 'index.html', 'page.js', 'style.css', 'zorvik.js', 'zorvik.wasm', 'zorvik-mt.js',
             'zorvik-mt.wasm', 'zorvik-mt.worker.js', 'DejaVuSansMono.ttf'];

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (cache) {
    // Past the browser's HTTP cache, which may still hold the old build's files.
    return cache.addAll(FILES.map(function (f) { return new Request(f, {cache: 'reload'}); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('zorvik-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

// A response with the isolation headers added; an opaque one (another origin's, which
// the page does not load) stays as it is.
function isolated(r) {
  if (!r || r.status === 0 || r.type === 'opaque' || r.type === 'opaqueredirect') return r;
  var headers = new Headers(r.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(r.body, {status: r.status, statusText: r.statusText, headers: headers});
}

// The page's own files from the cache; anything else, or a file missing there, from the
// network.
self.addEventListener('fetch', function (e) {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(e.request, {ignoreSearch: true}).then(function (hit) {
      return hit || fetch(e.request);
    });
  }).then(isolated));
});
