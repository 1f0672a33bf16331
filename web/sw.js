// The page's service worker, one for each build: it keeps that build's files,
// and only those, in a cache named by the build, and serves the page from it,
// so that after one visit the game starts and plays with the network gone.
// A new build is fetched whole beside the old one, each file checked against
// the build's own list, and takes over only at the next load: a page always
// runs every file of the build it loaded, so a replay meets the rules it was
// made with. The build writes the build's name and its files' digests in.

var kBuild = '@ROCKJAW_BUILD@';
var kCache = 'rockjaw-' + kBuild;
var kFiles = @ROCKJAW_FILES@;
var kTakeOver = 'take over';

function hex(digest) {
    return Array.from(new Uint8Array(digest), function (byte) {
        return byte.toString(16).padStart(2, '0');
    }).join('');
}

// One file of this build from the network, refused unless it is that file.
function fetchChecked(name) {
    return fetch(name, { cache: 'no-cache' }).then(function (response) {
        if (!response.ok)
            throw new Error(name + ': ' + response.status);
        return response.clone().arrayBuffer().then(function (bytes) {
            return crypto.subtle.digest('SHA-256', bytes);
        }).then(function (digest) {
            if (hex(digest) !== kFiles[name])
                throw new Error(name + ' is not the file of build ' + kBuild);
            return response;
        });
    });
}

self.addEventListener('install', function (event) {
    event.waitUntil(caches.open(kCache).then(function (cache) {
        return Promise.all(Object.keys(kFiles).map(function (name) {
            return fetchChecked(name).then(function (response) {
                return cache.put(name, response);
            });
        }));
    }).catch(function (fault) {
        // Nothing of a build kept unless all of it is: it is tried again later.
        return caches.delete(kCache).then(function () {
            throw fault;
        });
    }));
});

self.addEventListener('activate', function (event) {
    event.waitUntil(caches.keys().then(function (names) {
        return Promise.all(names.filter(function (name) {
            return name.startsWith('rockjaw-') && name !== kCache;
        }).map(function (name) {
            return caches.delete(name);
        }));
    }));
});

self.addEventListener('message', function (event) {
    if (event.data === kTakeOver)
        self.skipWaiting();
});

function fromCache(name, request) {
    return caches.open(kCache).then(function (cache) {
        return cache.match(name);
    }).then(function (kept) {
        return kept || fetch(request);
    });
}

// Loads the page again once the new build is the active one: a load that
// came sooner would still be this worker's, half of it served from a cache
// the new build is deleting. Nothing else is fetched meanwhile.
var kLoadWhenTakenOver = '<!doctype html><link rel="icon" href="data:,"><script>' +
    '(function look() { navigator.serviceWorker.getRegistration().then(function (kept) {' +
    ' if (kept && !kept.waiting && kept.active && kept.active.state === "activated") location.reload();' +
    ' else setTimeout(look, 20); }); })();</script>';

// A load of the page while a newer build waits: when this is the only page
// of the old one, the new build takes over and the page loads again, from it.
function loadPage(request) {
    var next = self.registration.waiting;
    if (!next)
        return fromCache('index.html', request);
    return self.clients.matchAll({ type: 'window' }).then(function (pages) {
        if (pages.length > 1)
            return fromCache('index.html', request);
        next.postMessage(kTakeOver);
        return new Response(kLoadWhenTakenOver, { headers: { 'Content-Type': 'text/html' } });
    });
}

self.addEventListener('fetch', function (event) {
    var url = new URL(event.request.url);
    var scope = new URL(self.registration.scope);
    if (event.request.method !== 'GET' || url.origin !== scope.origin ||
        !url.pathname.startsWith(scope.pathname))
        return;
    var name = url.pathname.slice(scope.pathname.length) || 'index.html';
    if (event.request.mode === 'navigate' && name === 'index.html')
        event.respondWith(loadPage(event.request));
    else if (Object.prototype.hasOwnProperty.call(kFiles, name))
        event.respondWith(fromCache(name, event.request));
});
