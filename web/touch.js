// The page's touch controls, drawn by the page beside the field and never
// on it: a pad for moving in eight directions, a button beside each row of
// jaws, Start, and fullscreen where the browser allows it. They show at the
// first touch and hide again when a key or a pad is used; every finger acts
// on its own, so moving and slamming two rows at once all work. They reach
// the game as one more pad (web/pads.js), by the standard layout's buttons.
(function () {
    var kSouth = 0, kWest = 2, kNorth = 3, kStart = 9;
    var kUp = 12, kDown = 13, kLeft = 14, kRight = 15;
    // A finger this near the pad's centre (of its radius) moves nowhere.
    var kDeadZone = 0.25;
    var kSquashBuzzMs = 40;

    var kHelp = {
        keys: 'Enter starts · arrow keys move · Q, A, Z slam the top, middle, bottom row · P pauses · M mutes',
        touch: 'Start starts and pauses · the left pad moves · the buttons on the right slam the row beside them',
        // Upright the controls sit under the field, the row buttons in a column.
        touchUpright: 'Start starts and pauses · the pad on the left moves · the buttons on the right, top to bottom, slam the top, middle and bottom row',
        pad: 'Start starts and pauses · d-pad or stick moves · Y slams the top row, X or B the middle, A the bottom',
        untouched: 'Touch the screen for the controls, then Start to play',
    };

    function element(tag, id, label, parent) {
        var made = document.createElement(tag);
        if (id)
            made.id = id;
        if (label)
            made.setAttribute('aria-label', label);
        parent.appendChild(made);
        return made;
    }

    var controls = element('div', 'touch', '', document.body);
    controls.hidden = true;
    var stick = element('div', 'stick', 'Move', controls);
    stick.setAttribute('role', 'button');
    var knob = element('div', 'knob', '', stick);
    var rows = element('div', 'rows', '', controls);
    var rowButtons = [['Top row', 'top', kNorth], ['Middle row', 'middle', kWest],
                      ['Bottom row', 'bottom', kSouth]].map(function (row) {
        var button = element('button', '', row[0], rows);
        button.className = 'row';
        button.dataset.button = row[2];
        element('span', '', '', button).textContent = row[1];
        return button;
    });
    var start = element('button', 'start', 'Start', controls);
    start.textContent = 'Start';
    var fullscreen = element('button', 'fullscreen', 'Fullscreen', controls);
    fullscreen.hidden = !document.fullscreenEnabled;
    var help = document.getElementById('help');

    // Each control's fingers and the buttons they hold.
    var held = { stick: 0, rows: {}, start: {} };

    function update() {
        var buttons = held.stick;
        for (var id in held.rows)
            buttons |= 1 << held.rows[id];
        if (Object.keys(held.start).length)
            buttons |= 1 << kStart;
        Module.touchButtons = buttons;
        rowButtons.forEach(function (button) {
            button.classList.toggle('held', (buttons >> button.dataset.button & 1) === 1);
        });
        start.classList.toggle('held', (buttons >> kStart & 1) === 1);
    }

    function directionOf(event) {
        var box = stick.getBoundingClientRect();
        var radius = box.width / 2;
        var x = (event.clientX - box.left - radius) / radius;
        var y = (event.clientY - box.top - radius) / radius;
        var length = Math.hypot(x, y);
        var reach = Math.min(length, 1) / (length || 1);
        knob.style.transform = 'translate(' + (x * reach * radius * 0.5) + 'px,' + (y * reach * radius * 0.5) + 'px)';
        if (length < kDeadZone)
            return 0;
        // Eight sectors of 45 degrees, the first centred on the right.
        var sector = Math.round(Math.atan2(y, x) / (Math.PI / 4));
        var buttons = 0;
        if (sector === -1 || sector === 0 || sector === 1)
            buttons |= 1 << kRight;
        if (sector === 1 || sector === 2 || sector === 3)
            buttons |= 1 << kDown;
        if (sector === 3 || Math.abs(sector) === 4 || sector === -3)
            buttons |= 1 << kLeft;
        if (sector === -3 || sector === -2 || sector === -1)
            buttons |= 1 << kUp;
        return buttons;
    }

    function rowAt(event) {
        for (var i = 0; i < rowButtons.length; ++i) {
            var box = rowButtons[i].getBoundingClientRect();
            if (event.clientY >= box.top && event.clientY < box.bottom)
                return Number(rowButtons[i].dataset.button);
        }
        return event.clientY < rowButtons[0].getBoundingClientRect().top ? kNorth : kSouth;
    }

    // A control follows its fingers wherever they slide until they lift.
    function follow(target, down, move, up) {
        target.addEventListener('pointerdown', function (event) {
            event.preventDefault();
            target.setPointerCapture(event.pointerId);
            down(event);
            update();
        });
        target.addEventListener('pointermove', function (event) {
            if (target.hasPointerCapture(event.pointerId)) {
                move(event);
                update();
            }
        });
        var lift = function (event) {
            up(event);
            update();
        };
        target.addEventListener('pointerup', lift);
        target.addEventListener('pointercancel', lift);
        target.addEventListener('lostpointercapture', lift);
    }

    var stickFinger = null;
    follow(stick, function (event) {
        stickFinger = event.pointerId;
        held.stick = directionOf(event);
    }, function (event) {
        if (event.pointerId === stickFinger)
            held.stick = directionOf(event);
    }, function (event) {
        if (event.pointerId !== stickFinger)
            return;
        stickFinger = null;
        held.stick = 0;
        knob.style.transform = '';
    });
    follow(rows, function (event) {
        held.rows[event.pointerId] = rowAt(event);
    }, function (event) {
        held.rows[event.pointerId] = rowAt(event);
    }, function (event) {
        delete held.rows[event.pointerId];
    });
    follow(start, function (event) {
        held.start[event.pointerId] = true;
    }, function () {}, function (event) {
        delete held.start[event.pointerId];
    });
    fullscreen.addEventListener('click', function () {
        Module.toggleFullscreen();
    });
    // No long-press menu, no text selected, under the player's thumbs.
    document.addEventListener('contextmenu', function (event) {
        if (Module.input === 'touch')
            event.preventDefault();
    });

    Module.toggleFullscreen = function () {
        if (document.fullscreenElement)
            document.exitFullscreen().catch(function () {});
        else if (document.fullscreenEnabled)
            document.documentElement.requestFullscreen().catch(function () {});
    };

    // What the player last used decides what the page shows and says.
    Module.inputUsed = function (kind) {
        if (kind === Module.input)
            return;
        Module.input = kind;
        document.body.dataset.input = kind;
        controls.hidden = kind !== 'touch';
        if (controls.hidden) {
            held = { stick: 0, rows: {}, start: {} };
            knob.style.transform = '';
            update();
        }
        Module.describeInput();
        if (Module.placeField)
            Module.placeField();
    };

    // The help for what the player last used, where its controls are.
    Module.describeInput = function () {
        var upright = Module.input === 'touch' && controls.classList.contains('upright');
        help.textContent = kHelp[upright ? 'touchUpright' : Module.input];
    };

    Module.squashed = function () {
        if (Module.input === 'touch' && navigator.vibrate)
            navigator.vibrate(kSquashBuzzMs);
    };

    window.addEventListener('pointerdown', function (event) {
        if (event.pointerType === 'touch')
            Module.inputUsed('touch');
    }, true);
    window.addEventListener('keydown', function () {
        Module.inputUsed('keys');
    }, true);
    var touchFirst = matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;
    Module.inputUsed(touchFirst ? 'untouched' : 'keys');
})();
