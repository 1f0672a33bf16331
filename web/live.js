// Live runs in the page served by a hall (web/Live.cpp is the game's side):
// a game sent to the hall as it is played, a live run watched from the hall
// a few seconds behind its player, and a race whose other players are drawn
// as ghosts. web/hall.js decides what to play; this speaks to the hall. The
// messages are those of the hall's hall/Live.h.
(function () {
    'use strict';
    var kHeader = 0, kKeys = 1, kGhost = 2;
    var kSendEveryMs = 250;      // about four batches a second
    var kMostFramesAMessage = 120;
    var kGhostStepBytes = 6;
    var kCatchUpFrames = 120;    // a watcher further behind catches up, faster
    var kCaughtUpFrames = 30;

    function socketAddress(path) {
        var address = new URL(path, location.href);
        address.protocol = address.protocol === 'https:' ? 'wss:' : 'ws:';
        return address.href;
    }

    // [kind][u32 first frame][data]
    function message(kind, first, bytes) {
        var out = new Uint8Array(5 + bytes.length);
        out[0] = kind;
        new DataView(out.buffer).setUint32(1, first, true);
        out.set(bytes, 5);
        return out;
    }

    // What a watcher is sent: [kind][u64 run][u32 first frame][data].
    function read(buffer) {
        var view = new DataView(buffer);
        return {
            kind: view.getUint8(0),
            run: view.getUint32(1, true) + view.getUint32(5, true) * 4294967296,
            first: view.getUint32(9, true),
            data: new Uint8Array(buffer, 13),
        };
    }

    function copyOf(pointer, from, to) {
        return HEAPU8.slice(pointer + from, pointer + to);
    }

    // A game played live: its header once the socket opens, then its keys
    // (and, racing, its ghost steps) every quarter of a second, "end" once
    // it is over, and the hall's word on it. `done(answer, error)` once;
    // `begun(id)`, when given, once the hall has numbered the run.
    function Player(query, racing, done, begun) {
        var socket = new WebSocket(socketAddress('../api/live/play?' + query));
        socket.binaryType = 'arraybuffer';
        var sentFrames = 0, sentSteps = 0, timer = null, ending = false, finished = false;
        var id = null;

        function finish(answer, error) {
            if (finished)
                return;
            finished = true;
            clearInterval(timer);
            done(answer, error);
        }
        function sendSince() {
            var frames = _LiveFramesPlayed();
            if (frames < 0 || socket.readyState !== WebSocket.OPEN)
                return;
            var pointer = _LiveKeysPlayed();
            do {
                var end = Math.min(frames, sentFrames + kMostFramesAMessage);
                // An empty batch says the player is still there.
                socket.send(message(kKeys, sentFrames, copyOf(pointer, sentFrames, end)));
                sentFrames = end;
            } while (sentFrames < frames);
            while (racing && sentSteps < _LiveOwnStepBytes()) {
                var last = Math.min(_LiveOwnStepBytes(), sentSteps + kMostFramesAMessage * kGhostStepBytes);
                socket.send(message(kGhost, sentSteps / kGhostStepBytes, copyOf(_LiveOwnSteps(), sentSteps, last)));
                sentSteps = last;
            }
        }

        socket.onopen = function () {
            socket.send(message(kHeader, 0, copyOf(_LiveHeader(), 0, _LiveHeaderSize())));
            timer = setInterval(sendSince, kSendEveryMs);
        };
        socket.onmessage = function (event) {
            if (typeof event.data !== 'string')
                return;
            var line = JSON.parse(event.data);
            if (line.kind === 'live') {
                id = line.id;
                if (begun)
                    begun(id);
            }
            else if (line.kind === 'kept')
                finish(line.answer, line.status >= 300 ? (line.answer.error || 'the hall answered ' + line.status) : null);
            else if (line.kind === 'error')
                finish(null, line.error);
        };
        socket.onclose = function () {
            finish(null, ending ? 'the hall closed before it answered' : 'the hall could not be reached');
        };
        return {
            // The game is over: the last keys, then "end".
            end: function () {
                if (ending || socket.readyState !== WebSocket.OPEN)
                    return;
                ending = true;
                sendSince();
                socket.send('end');
            },
            leave: function () {
                finished = true;
                clearInterval(timer);
                socket.close();
            },
            id: function () { return id; },
        };
    }

    // A live run watched from its first frame, a few seconds behind its
    // player; `told(line)` hears its start and end.
    function Watch(id, told) {
        var socket = new WebSocket(socketAddress('../api/live/' + encodeURIComponent(id) + '/watch'));
        socket.binaryType = 'arraybuffer';
        var catching = false, caughtUp = false;
        var pending = [];

        function keys(bytes) {
            HEAPU8.set(bytes, _LiveWatchRoom(bytes.length));
            _LiveWatchKeys();
            followEdge();
        }
        // A late watcher catches up at four times the pace, once.
        function followEdge() {
            var ahead = _LiveFramesAhead();
            if (!caughtUp && !catching && ahead > kCatchUpFrames) {
                catching = true;
                _WatchChangePace(2);
            } else if (catching && ahead < kCaughtUpFrames) {
                catching = false;
                caughtUp = true;
                _WatchChangePace(-2);
            }
        }
        socket.onmessage = function (event) {
            if (typeof event.data !== 'string') {
                var batch = read(event.data);
                if (batch.kind === kKeys) {
                    if (Module.running && Module.watchingLive)
                        keys(batch.data);
                    else
                        pending.push(batch.data);
                }
                return;
            }
            var line = JSON.parse(event.data);
            if (line.kind === 'run') {
                Module.whenRunning(function () {
                    _LiveWatchBegin(line.seed >>> 0, line.highScore, line.rules);
                    Module.watchingLive = true;
                    pending.forEach(keys);
                    pending = [];
                    told(line);
                });
            } else if (line.kind === 'end') {
                _LiveWatchEnd();
                told(line);
            } else if (line.kind === 'error') {
                told(line);
            }
        };
        socket.onclose = function () {
            told({ kind: 'closed' });
        };
        setInterval(followEdge, kSendEveryMs);
        return {
            toEdge: function () { _LiveGoToEdge(); },
            leave: function () { socket.close(); },
        };
    }

    // A race's room followed by one of its players: each other player drawn
    // as a ghost, its steps played one a frame, at most half a second behind;
    // each player's start and end to `told`.
    function Room(room, own, told) {
        var kMostBehind = 30;
        var socket = new WebSocket(socketAddress('../api/live/rooms/' + encodeURIComponent(room) + '/watch'));
        socket.binaryType = 'arraybuffer';
        // run → {slot, steps: [[x, y, cell, shown], …], drawn: steps drawn shown}
        var racers = Module.racers = {};
        var framesSeen = 0;
        socket.onmessage = function (event) {
            if (typeof event.data === 'string') {
                told(JSON.parse(event.data));
                return;
            }
            var batch = read(event.data);
            if (batch.kind !== kGhost || batch.run === own())
                return;
            var racer = racers[batch.run] = racers[batch.run] ||
                { slot: Object.keys(racers).length, steps: [], drawn: 0 };
            var view = new DataView(batch.data.buffer, batch.data.byteOffset, batch.data.length);
            for (var at = 0; at + kGhostStepBytes <= batch.data.length; at += kGhostStepBytes)
                racer.steps.push([view.getInt16(at, true), view.getInt16(at + 2, true),
                                  view.getUint8(at + 4), view.getUint8(at + 5)]);
            if (racer.steps.length > kMostBehind)
                racer.steps.splice(0, racer.steps.length - kMostBehind);
        };
        // Each frame the player's game ran, each ghost a step on.
        Module.frameFollowers.push(function () {
            var frames = _LiveFramesPlayed();
            var ran = Math.max(0, frames - framesSeen);
            framesSeen = frames;
            Object.keys(racers).forEach(function (run) {
                var racer = racers[run];
                while (ran > 0 && racer.steps.length > 1 && ran--)
                    racer.steps.shift();
                var step = racer.steps[0];
                if (!step)
                    return;
                _LiveSetGhost(racer.slot, step[0], step[1], step[2], step[3]);
                racer.drawn += step[3];
            });
        });
        return {
            leave: function () { socket.close(); },
        };
    }

    Module.live = { Player: Player, Watch: Watch, Room: Room };
}());
