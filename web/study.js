// The study row under the field while a replay plays (web/Study.cpp): hold
// and step, slower and faster, a jump back and on, take over from the frame
// shown, and race the run. Its keys are the desktop's: Space or K, '.', J and
// L, '-' and '+', T. Linked before the game's program, as shell.js is; it
// builds its own row once the game runs, and the field leaves room for it
// while it shows. It follows the frames the game shows, and asks for no
// repaint of its own.
(function () {
    var kRowHeight = 30; // px at least, as the bar above it
    var address = new URLSearchParams(location.search);
    // A replay timed or verified runs as fast as it can: nothing to study.
    var studied = !address.has('timedemo') && !address.has('verify');
    var row = null;
    var hold, pace, place;

    function clock(frame) {
        var tenths = Math.floor(frame * 10 / _WatchFramesPerSecond());
        var seconds = Math.floor(tenths / 10);
        var rest = String(seconds % 60).padStart(2, '0');
        return Math.floor(seconds / 60) + ':' + rest + '.' + tenths % 10;
    }

    function takeOver() {
        var frame = _WatchedFrame();
        _WatchTakeOver();
        Module.playsReplay = false;
        Module.replayEnd = null;
        Module.page.say('Practice from ' + clock(frame) + ' of "' + Module.replayName +
             '": your keys play on; this game is never kept as a best.');
    }

    function race() {
        _RaceWatchedRun();
        Module.playsReplay = false;
        Module.replayEnd = null;
        Module.page.say('Racing "' + Module.replayName +
             '": Enter starts your game, its player\'s ghost beside you.');
    }

    var actions = {
        back: function () { _WatchJump(-1); },
        hold: function () { _WatchToggleHold(); },
        step: function () { _WatchStep(); },
        on: function () { _WatchJump(1); },
        slower: function () { _WatchChangePace(-1); },
        faster: function () { _WatchChangePace(1); },
        takeOver: takeOver,
        race: race,
    };

    function button(label, name, act) {
        var element = document.createElement('button');
        element.textContent = label;
        element.setAttribute('aria-label', name);
        // A button keeps no focus, so that the game's keys never press it.
        element.addEventListener('click', function () { element.blur(); act(); });
        row.appendChild(element);
        return element;
    }

    function readout(name) {
        var element = document.createElement('output');
        element.setAttribute('aria-label', name);
        row.appendChild(element);
        return element;
    }

    function build() {
        var style = document.createElement('style');
        style.textContent =
            '#study { display: flex; flex-wrap: wrap; align-items: center; gap: 4px 6px;' +
            ' min-height: ' + kRowHeight + 'px; box-sizing: border-box; padding: 2px 0;' +
            ' max-width: 100vw; font: 13px sans-serif; color: #ccc; justify-content: center; }' +
            'body.placed #study { position: fixed; }' +
            '#study button { font: inherit; color: #ccc; background: #222; border: 1px solid #555;' +
            ' border-radius: 3px; padding: 2px 7px; cursor: pointer; touch-action: manipulation;' +
            ' white-space: nowrap; }' +
            '#study output { min-width: 3em; text-align: center; white-space: nowrap; }';
        document.head.appendChild(style);
        row = document.createElement('div');
        row.id = 'study';
        row.hidden = true;
        row.setAttribute('role', 'toolbar');
        row.setAttribute('aria-label', 'Study the replay');
        var jump = _WatchJumpSeconds();
        button('\u2212' + jump + ' s', 'Back ' + jump + ' seconds', actions.back);
        hold = button('Hold', 'Hold the replay', actions.hold);
        button('Step', 'Step one frame', actions.step);
        button('+' + jump + ' s', 'Forward ' + jump + ' seconds', actions.on);
        button('Slower', 'Slower', actions.slower);
        pace = readout('Pace');
        button('Faster', 'Faster', actions.faster);
        place = readout('Frame shown');
        button('Take over', 'Take over from this frame', actions.takeOver);
        button('Race this run', 'Race this run', actions.race);
        document.getElementById('bar').after(row);
    }

    // The desktop's keys; those that move the replay repeat while held.
    var keys = {
        ' ': ['hold', false], k: ['hold', false], '.': ['step', true], j: ['back', true],
        l: ['on', true], '-': ['slower', true], '+': ['faster', true], '=': ['faster', true],
        t: ['takeOver', false],
    };
    window.addEventListener('keydown', function (event) {
        var key = keys[event.key.toLowerCase()];
        if (!row || row.hidden || !key || event.ctrlKey || event.altKey || event.metaKey)
            return;
        event.preventDefault();
        if (key[1] || !event.repeat)
            actions[key[0]]();
    }, true);

    var shown = {};
    function show(element, field, text) {
        if (shown[field] !== text)
            element.textContent = shown[field] = text;
    }
    function showHold(held) {
        if (shown.held === held)
            return;
        shown.held = held;
        hold.textContent = held ? 'Resume' : 'Hold';
        hold.setAttribute('aria-label', held ? 'Resume the replay' : 'Hold the replay');
    }

    // Each frame the game shows: the row shows while a replay plays, with
    // where it is.
    Module.frameFollowers.push(function () {
        var watching = studied && Module.running && Module.playsReplay;
        if (watching && !row)
            build();
        if (row && watching !== !row.hidden) {
            row.hidden = !watching;
            Module.placeField(); // the field makes room for the row, or takes it back
        }
        if (watching) {
            var frame = _WatchedFrame(), length = _WatchedLength();
            // A replay moved back from its end plays again.
            if (Module.replayEnd && frame < length) {
                Module.replayEnd = null;
                Module.page.say('Playing the replay "' + Module.replayName + '".');
            }
            showHold(_WatchHeld() !== 0);
            show(pace, 'pace', UTF8ToString(_WatchPace()).replace('x', '\u00d7'));
            show(place, 'place', clock(frame) + ' / ' + clock(length));
        }
    });
})();
