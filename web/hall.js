// The page, when a hall of fame serves it (it answers ../api/today): after a
// game, "Submit this run" sends the run so far under the name given
// (remembered) and shows its rank; "Today's challenge" starts a game on the
// day's seed with the hall's start token; ?watch=ID plays a run of the hall.
// Served by anything else, the page shows none of it. Nothing is sent unless
// the player asks.
(function () {
    'use strict';
    var kNameKey = 'rockjaw-hall-name';
    var hall = document.getElementById('hall');
    var nameField = document.getElementById('hall-name');
    var submitButton = document.getElementById('submit-run');
    var challengeButton = document.getElementById('play-challenge');
    var page = Module.page; // the page's own say and offerReplay (index.html)
    var challenge = null; // {date, seed, token} of the game started from the button
    var sent = false;     // this game over's run was sent

    function answerOf(response) {
        return response.json().then(function (answer) {
            if (!response.ok)
                throw new Error(answer.error || 'the hall answered ' + response.status);
            return answer;
        });
    }
    function whenRunning(then) {
        if (window.Module && Module.running)
            then();
        else
            setTimeout(function () { whenRunning(then); }, 100);
    }
    function rememberedName() {
        try {
            return localStorage.getItem(kNameKey) || '';
        } catch (fault) {
            return '';
        }
    }
    function remember(name) {
        try {
            localStorage.setItem(kNameKey, name);
        } catch (fault) {
            // a browser that keeps nothing asks for the name again
        }
    }

    function submitRun() {
        var name = nameField.value.trim();
        if (!name) {
            page.say('Give a name to submit the run under.');
            nameField.focus();
            return;
        }
        remember(name);
        if (!Module._WriteHallRun())
            return;
        var bytes = FS.readFile('/hall-run.rjr');
        var query = '?name=' + encodeURIComponent(name);
        var today = challenge && (Module._HallSessionSeed() >>> 0) === challenge.seed;
        if (today)
            query += '&token=' + encodeURIComponent(challenge.token);
        sent = true;
        submitButton.disabled = true;
        page.say('Sending the run to the hall…');
        fetch('../api/runs' + query, { method: 'POST', body: bytes })
            .then(answerOf)
            .then(function (run) {
                Module.hallRun = run;
                var table = today ? 'today\'s challenge' : 'all time';
                page.say(run.rank ? 'The hall proved your best game, ' + run.score + ': rank ' + run.rank + ' of ' + table + '.'
                                  : 'The hall proved your best game, ' + run.score + '; your earlier run in ' + table + ' stays ahead.');
            })
            .catch(function (fault) {
                sent = false;
                // fetch fails with a TypeError when no answer came at all.
                page.say(fault instanceof TypeError
                    ? 'The hall cannot be reached; the run is kept: submit it again once the hall answers.'
                    : 'The run was not submitted: ' + fault.message + '.');
            });
    }

    function playChallenge() {
        fetch('../api/today')
            .then(answerOf)
            .then(function (today) {
                challenge = today;
                Module._StartChallenge(today.seed);
                page.say('Today\'s challenge, ' + today.date + ': the same bugs for everyone today. Enter starts.');
            })
            .catch(function (fault) {
                page.say('No challenge today: ' + fault.message + '.');
            });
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
                whenRunning(function () {
                    page.offerReplay(new File([bytes], 'run ' + id + '.rjr'));
                });
            })
            .catch(function (fault) {
                page.say('Cannot watch run ' + id + ': ' + fault.message + '.');
            });
    }

    // The submit button is there after each game of a live session.
    function followGame() {
        var over = !!Module._HallRunOver();
        if (!over)
            sent = false;
        submitButton.disabled = !over || sent;
        var best = Module._HallBestGame(); // -1: a replay plays, not the player
        submitButton.textContent = best < 0 ? 'Submit this run' : 'Submit this run (best game ' + best + ')';
    }

    function startHall() {
        hall.hidden = false;
        nameField.value = rememberedName();
        // Keys typed in the name are the name's, not the game's.
        ['keydown', 'keyup', 'keypress'].forEach(function (type) {
            nameField.addEventListener(type, function (event) {
                event.stopPropagation();
                if (type === 'keydown' && event.key === 'Enter' && !submitButton.disabled)
                    submitRun();
            });
        });
        submitButton.addEventListener('click', function () { submitButton.blur(); submitRun(); });
        challengeButton.addEventListener('click', function () { challengeButton.blur(); playChallenge(); });
        whenRunning(function () { setInterval(followGame, 200); });
        var watched = new URLSearchParams(location.search).get('watch');
        if (watched)
            watch(watched);
    }

    if (typeof WebAssembly !== 'object')
        return;
    fetch('../api/today')
        .then(function (response) { return response.ok ? response.json() : null; })
        .then(function (today) {
            if (today && today.seed !== undefined && today.token)
                startHall();
        })
        .catch(function () {});
}());
