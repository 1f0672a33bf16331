// While the game's paused screen shows, the program asks for no repaint
// (web/Main.cpp rests): the page wakes it at whatever may change what it
// shows, a key, a touch or a click, a pad plugged in or out, and while a pad
// is connected it looks at the pad's buttons a few times a second, with a
// timer, for its Start.
(function () {
    var kPadLookMs = 250;
    var padTimer = null;

    Module.atRest = false;

    function wake() {
        if (Module.atRest)
            _WakeFrames();
    }

    // However woken: by the page, or by the program starting a game.
    Module.woken = function () {
        Module.atRest = false;
        clearInterval(padTimer);
        padTimer = null;
    };

    Module.rest = function () {
        Module.atRest = true;
        var held = Module.padButtons();
        if (held !== '')
            padTimer = setInterval(function () {
                if (Module.padButtons() !== held)
                    wake();
            }, kPadLookMs);
    };

    ['keydown', 'keyup', 'pointerdown', 'pointerup', 'gamepadconnected', 'gamepaddisconnected'].forEach(function (type) {
        window.addEventListener(type, wake, true);
    });
})();
