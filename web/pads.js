// The page's gamepads, read once a frame by web/Pads.cpp through the one pad
// table: each pad in the standard layout the Gamepad API lists (found when
// plugged in, or at its first button in browsers that wait for one), and the
// touch controls (web/touch.js) after them as one more pad.
(function () {
    var kGamepad = 1, kTouchPad = 2;
    var kFields = 4; // kind, buttons, stick x, stick y: web/Pads.cpp's BrowserPad
    var kStickRange = 32767;
    var kPressed = 0.5; // an analogue button counts as held past half way
    // A pad moved this far counts as used: the page's help then speaks of pads.
    var kUsedStick = 0.5;

    Module.touchButtons = 0; // the touch controls, by the standard layout's numbers

    function buttonsOf(pad) {
        var buttons = 0;
        for (var i = 0; i < pad.buttons.length && i < 32; ++i)
            if (pad.buttons[i].pressed || pad.buttons[i].value > kPressed)
                buttons |= 1 << i;
        return buttons >>> 0;
    }

    function stick(value) {
        return Math.max(-kStickRange - 1, Math.min(kStickRange, Math.round((value || 0) * kStickRange)));
    }

    function used(pad, buttons) {
        return buttons !== 0 || Math.abs(pad.axes[0] || 0) > kUsedStick ||
               Math.abs(pad.axes[1] || 0) > kUsedStick;
    }

    // Writes every place: gamepads at their own index, the touch controls last.
    Module.readPads = function (to, places) {
        HEAP32.fill(0, to >> 2, (to >> 2) + places * kFields);
        var found = navigator.getGamepads ? navigator.getGamepads() : [];
        var anyUsed = false;
        for (var i = 0; i < found.length; ++i) {
            var pad = found[i];
            if (!pad || !pad.connected || pad.mapping !== 'standard' || pad.index >= places - 1)
                continue;
            var at = (to >> 2) + pad.index * kFields;
            var buttons = buttonsOf(pad);
            HEAP32[at] = kGamepad;
            HEAP32[at + 1] = buttons;
            HEAP32[at + 2] = stick(pad.axes[0]);
            HEAP32[at + 3] = stick(pad.axes[1]);
            anyUsed = anyUsed || used(pad, buttons);
        }
        var touch = (to >> 2) + (places - 1) * kFields;
        HEAP32[touch] = kTouchPad;
        HEAP32[touch + 1] = Module.touchButtons;
        if (anyUsed && Module.inputUsed)
            Module.inputUsed('pad');
    };

    // The buttons every pad holds, as one text: '' with no pad connected.
    Module.padButtons = function () {
        var found = navigator.getGamepads ? navigator.getGamepads() : [];
        var held = [];
        for (var i = 0; i < found.length; ++i)
            if (found[i] && found[i].connected && found[i].mapping === 'standard')
                held.push(buttonsOf(found[i]));
        return held.join();
    };

    // A pad plugged in tells the page's help at once, before it is used.
    window.addEventListener('gamepadconnected', function (event) {
        if (event.gamepad.mapping === 'standard' && Module.inputUsed)
            Module.inputUsed('pad');
    });
})();
