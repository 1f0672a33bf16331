// The page, when a hall of fame serves it (it answers ../api/today): after a
// game, "Submit this run" sends the run so far under the name given, with
// the name's key (web/names.js remembers both); "Today's challenge" deals the
// day's seed, and each of its games starts with a start token of its own,
// its run sent when it ends if the player agreed; "Play live" sends each game
// to the hall as it is played, for anyone to watch; "Race" makes a room whose
// link races others on one seed at one moment, drawn as ghosts. ?watch=ID
// plays a run of the hall, ?live=ID watches one being played, ?race=ROOM
// joins a race. Served by anything else, the page shows none of it. Nothing
// is sent unless the player asks. web/live.js speaks to the hall live.
(function () {
    'use strict';
    var kRoomSeconds = 30;     // a race starts this long after its room is made
    var kResultsTries = 45;    // a race's results asked for this many times,
    var kResultsEveryMs = 2000; // this often, until every player's run is over
    var hall = document.getElementById('hall');
    var nameField = document.getElementById('hall-name');
    var submitButton = document.getElementById('submit-run');
    var challengeButton = document.getElementById('play-challenge');
    var sendRuns = document.getElementById('send-runs');
    var liveButton = document.getElementById('play-live');
    var raceButton = document.getElementById('race');
    var page = Module.page; // the page's own say and offerReplay (index.html)
    var names = window.RockjawNames;
    var challenge = null;  // {date, seed} while today's challenge is played
    var liveOn = false;    // each game sent as it is played
    var game = null;       // the game started for the hall: {token, player, over, table}
    var sent = false;      // this game over's run was sent
    var allTimeOnly = false; // the day's table refused it: All time is offered

    function answerOf(response) {
        return response.json().then(function (answer) {
            if (!response.ok) {
                var refused = new Error(answer.error || 'the hall answered ' + response.status);
                refused.status = response.status;
                throw refused;
            }
            return answer;
        });
    }
    function name() {
        return nameField.value.trim();
    }
    function needName(what) {
        if (name())
            return false;
        page.say('Give a name to ' + what + ' under.');
        nameField.focus();
        return true;
    }
    // Fetch fails with a TypeError when no answer came at all.
    function unreachable(fault) {
        return fault instanceof TypeError;
    }

    // What the hall made of a run, in the page's words; a name the run
    // made the player's keeps its key here.
    function tellKept(run, table) {
        Module.hallRun = run;
        var said = !run.kept
            ? 'The hall proved your best game, ' + run.score + '; your earlier run in ' + table + ' is as good or better, so this one is not kept.'
            : run.rank ? 'The hall proved your best game, ' + run.score + ': rank ' + run.rank + ' of ' + table + '.'
                       : 'The hall proved your best game, ' + run.score + '; your earlier run in ' + table + ' stays ahead.';
        if (run.nameKey) {
            names.keep(name(), run.nameKey);
            said += ' The name "' + name() + '" is yours now: its key, kept in this browser, is ' + run.nameKey +
                    '; keep a copy, it cannot be found again.';
        }
        page.say(said);
    }

    function tellRefused(fault, challengeRun) {
        sent = false;
        if (unreachable(fault)) {
            page.say('The hall cannot be reached; the run is kept: submit it again once the hall answers.');
            return;
        }
        if (challengeRun && fault.status === 403 && !/name/.test(fault.message)) {
            // Too late for the day's table (past midnight, say): never lost.
            allTimeOnly = true;
            page.say('Today\'s table did not take the run (' + fault.message + '); it can still go to All time.');
            return;
        }
        page.say('The run was not submitted: ' + fault.message + '.');
    }

    function submitRun() {
        if (needName('submit the run') || !Module._WriteHallRun())
            return;
        names.remember(name());
        var bytes = FS.readFile('/hall-run.rjr');
        var query = '?' + names.query(name());
        var challengeRun = game && game.token && !allTimeOnly &&
                           (Module._HallSessionSeed() >>> 0) === game.seed;
        if (challengeRun)
            query += '&token=' + encodeURIComponent(game.token);
        var table = challengeRun ? 'today\'s challenge' : 'all time';
        sent = true;
        submitButton.disabled = true;
        page.say('Sending the run to the hall…');
        fetch('../api/runs' + query, {
            method: 'POST',
            headers: { 'Content-Type': 'application/octet-stream' },
            body: bytes,
        })
            .then(answerOf)
            .then(function (run) {
                allTimeOnly = false;
                tellKept(run, table);
            })
            .catch(function (fault) {
                tellRefused(fault, challengeRun);
            });
    }

    // A game for the hall, on the seed, started at once: with today's token
    // for the challenge, sent as it is played when live.
    function startGame(seed, token) {
        if (liveOn && needName('play live'))
            return;
        names.remember(name());
        allTimeOnly = false;
        sent = false;
        _LiveStartGame(seed, 0);
        game = Module.hallGame = { seed: seed, token: token, over: false, player: null };
        if (liveOn) {
            var query = names.query(name()) + (token ? '&token=' + encodeURIComponent(token) : '');
            var playing = game;
            playing.player = Module.live.Player(query, false, function (run, error) {
                playing.player = null;
                if (error)
                    tellRefused(new Error(error), !!token);
                else
                    tellKept(run, token ? 'today\'s challenge' : 'all time');
                sent = !error;
            }, function (id) {
                // The address to share: whoever opens it watches from the start.
                playing.watchAt = location.origin + location.pathname + '?live=' + id;
                page.say('Playing live' + (token ? ' today\'s challenge' : '') + ': anyone watches it at ' +
                         playing.watchAt + ', a few seconds behind; it is sent when it ends.');
            });
            page.say('Playing live' + (token ? ' today\'s challenge' : '') +
                     ': watchers see your game a few seconds behind; it is sent when it ends.');
        } else if (token) {
            page.say('Today\'s challenge, ' + challenge.date + (sendRuns.checked
                ? ': your run is sent to the hall when the game ends.'
                : ': "Submit this run" sends it once the game ends.'));
        }
    }

    // The player's Enter on the title or game-over screen, while the page
    // starts the games: a new token for each game of the challenge.
    Module.startAsked = function () {
        if (game && game.player)
            game.player.leave();
        if (!challenge) {
            startGame(crypto.getRandomValues(new Uint32Array(1))[0], null);
            return;
        }
        fetch('../api/today')
            .then(answerOf)
            .then(function (today) {
                if (today.date !== challenge.date)
                    challenge = { date: today.date, seed: today.seed >>> 0 };
                startGame(challenge.seed, today.token);
            })
            .catch(function (fault) {
                page.say('No token for today\'s challenge: ' + fault.message + '.');
            });
    };

    function askForStarts() {
        _LiveAskForStart(challenge || liveOn ? 1 : 0);
    }

    function playChallenge() {
        fetch('../api/today')
            .then(answerOf)
            .then(function (today) {
                challenge = { date: today.date, seed: today.seed >>> 0 };
                game = null;
                _StartChallenge(challenge.seed);
                askForStarts();
                sendRuns.parentElement.hidden = false;
                page.say('Today\'s challenge, ' + today.date + ': the same bugs for everyone today. ' +
                         'Each game starts with the hall\'s token, and ' +
                         (sendRuns.checked ? 'its run is sent to the hall when it ends' : 'is sent only if you ask') +
                         '. Enter starts.');
            })
            .catch(function (fault) {
                page.say('No challenge today: ' + fault.message + '.');
            });
    }

    function toggleLive() {
        liveOn = !liveOn;
        liveButton.setAttribute('aria-pressed', String(liveOn));
        liveButton.textContent = liveOn ? 'Stop playing live' : 'Play live';
        askForStarts();
        if (!liveOn && game && game.player) {
            game.player.leave();
            game.player = null;
        }
        page.say(liveOn ? 'Playing live: each game you start is sent to the hall as you play it, for anyone to watch. Enter starts.'
                        : 'No longer playing live.');
    }

    // A hall's run, played in the page as a replay file is.
    function watch(id) {
        fetch('../api/runs/' + encodeURIComponent(id) + '.rjr')
            .then(function (response) {
                if (!response.ok)
                    return answerOf(response);
                return response.arrayBuffer();
            })
            .then(function (bytes) {
                Module.whenRunning(function () {
                    page.offerReplay(new File([bytes], 'run ' + id + '.rjr'));
                });
            })
            .catch(function (fault) {
                page.say('Cannot watch run ' + id + ': ' + fault.message + '.');
            });
    }

    // A live run, watched a few seconds behind its player.
    function watchLive(id) {
        var watched = Module.live.Watch(id, function (line) {
            if (line.kind === 'run') {
                Module.watchedLive = line;
                addLiveButton(watched);
                page.say('Watching ' + line.name + ' play live, a few seconds behind; Live returns to the edge.');
            } else if (line.kind === 'end' && line.state === 'ended') {
                page.say((Module.watchedLive ? Module.watchedLive.name : 'The player') + '\'s game ended' +
                         (line.run ? ': kept as run ' + line.run + '.' : '.'));
                Module.liveEnded = line;
            } else if (line.kind === 'end') {
                page.say('The player left: the run was abandoned.');
                Module.liveEnded = line;
            } else if (line.kind === 'error') {
                page.say('No live run ' + id + ' in this hall: ' + line.error + '.');
            }
        });
    }

    function addLiveButton(watched) {
        var row = document.getElementById('study');
        if (!row || document.getElementById('to-edge'))
            return;
        var edge = document.createElement('button');
        edge.id = 'to-edge';
        edge.textContent = 'Live';
        edge.setAttribute('aria-label', 'Back to the live edge');
        edge.addEventListener('click', function () { edge.blur(); watched.toEdge(); });
        row.appendChild(edge);
    }

    // A race: its room's link to share, then its start on one seed for all.
    function makeRace() {
        if (needName('race'))
            return;
        fetch('../api/live/rooms?seconds=' + kRoomSeconds, { method: 'POST' })
            .then(answerOf)
            .then(function (room) {
                var link = location.origin + location.pathname + '?race=' + room.room;
                history.replaceState(null, '', link);
                if (navigator.clipboard)
                    navigator.clipboard.writeText(link).catch(function () {});
                joinRace(room.room, 'The race\'s link, to share: ' + link + ' — ');
            })
            .catch(function (fault) {
                page.say('No race: ' + fault.message + '.');
            });
    }

    function joinRace(id, before) {
        var own = null;
        var racers = {};
        fetch('../api/live/rooms/' + encodeURIComponent(id))
            .then(answerOf)
            .then(function (room) {
                var startAt = Date.now() + room.startsIn;
                Module.live.Room(id, function () { return own; }, function (line) {
                    if (line.kind === 'run')
                        racers[line.id] = line.name;
                });
                function countDown() {
                    var left = Math.ceil((startAt - Date.now()) / 1000);
                    if (left > 0) {
                        page.say((before || '') + 'the race starts in ' + left + ' s' +
                                 (name() ? '.' : ': give your name meanwhile.'));
                        setTimeout(countDown, 250);
                        return;
                    }
                    before = '';
                    if (needName('race'))
                        return;
                    names.remember(name());
                    nameField.blur(); // the keys are the game's from now on
                    _LiveAskForStart(0);
                    _LiveStartGame(room.seed >>> 0, 1);
                    game = { seed: room.seed >>> 0, token: null, over: false, race: id };
                    game.player = Module.live.Player(names.query(name()) + '&room=' + encodeURIComponent(id), true,
                        function (run, error) {
                            game.player = null;
                            Module.raceRun = run || { error: error };
                            page.say(error ? 'Your race run was not kept: ' + error + '.' : 'Your best game, ' + run.score + ', is proved; the others…');
                            raceResults(id, 0);
                        });
                    var wait = setInterval(function () {
                        if (game.player && game.player.id()) {
                            own = game.player.id();
                            clearInterval(wait);
                        }
                    }, 50);
                    page.say('Race on: the others are the ghosts beside you.');
                }
                countDown();
            })
            .catch(function (fault) {
                page.say('No race ' + id + ' in this hall: ' + fault.message + '.');
            });
    }

    // Each player's proved best game, once all the runs are over.
    function raceResults(id, tries) {
        fetch('../api/live/rooms/' + encodeURIComponent(id))
            .then(answerOf)
            .then(function (room) {
                var playing = room.players.some(function (player) { return player.state === 'playing'; });
                if (playing && tries < kResultsTries) {
                    setTimeout(function () { raceResults(id, tries + 1); }, kResultsEveryMs);
                    return;
                }
                return Promise.all(room.players.map(function (player) {
                    if (!player.run)
                        return player.name + ': ' + player.state;
                    return fetch('../api/runs/' + player.run).then(answerOf).then(function (run) {
                        return player.name + ': best game ' + run.score;
                    });
                })).then(function (lines) {
                    Module.raceResults = lines;
                    page.say('Race results — ' + lines.join('; ') + '.');
                });
            })
            .catch(function (fault) {
                page.say('The race\'s results cannot be read: ' + fault.message + '.');
            });
    }

    // After each game for the hall: sent, as it was agreed; the submit
    // button is there after every game of a live session.
    function followGame() {
        var over = !!Module._HallRunOver();
        if (over && game && !game.over) {
            game.over = true;
            if (game.player)
                game.player.end();
            else if (game.token && sendRuns.checked)
                submitRun();
        }
        if (!over)
            sent = false;
        submitButton.disabled = !over || sent || !!(game && game.player);
        var best = Module._HallBestGame(); // -1: a replay plays, not the player
        submitButton.textContent = allTimeOnly ? 'Send to All time'
            : best < 0 ? 'Submit this run' : 'Submit this run (best game ' + best + ')';
    }

    function startHall() {
        hall.hidden = false;
        nameField.value = names.remembered();
        // Keys typed in the name are the name's, not the game's.
        ['keydown', 'keyup', 'keypress'].forEach(function (type) {
            nameField.addEventListener(type, function (event) {
                event.stopPropagation();
                if (type === 'keydown' && event.key === 'Enter' && !submitButton.disabled)
                    submitRun();
            });
        });
        [[submitButton, submitRun], [challengeButton, playChallenge], [liveButton, toggleLive],
         [raceButton, makeRace]].forEach(function (pair) {
            pair[0].addEventListener('click', function () { pair[0].blur(); pair[1](); });
        });
        Module.whenRunning(function () { setInterval(followGame, 200); });
        var address = new URLSearchParams(location.search);
        if (address.get('watch'))
            watch(address.get('watch'));
        if (address.get('live'))
            watchLive(address.get('live'));
        if (address.get('race'))
            Module.whenRunning(function () { joinRace(address.get('race')); });
    }

    if (typeof WebAssembly !== 'object')
        return;
    fetch('../api/today')
        .then(function (response) { return response.status === 200 ? response.json() : null; })
        .then(function (today) {
            if (today && today.seed !== undefined && today.token)
                startHall();
        })
        .catch(function () {});
}());
