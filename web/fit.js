// Where the page puts the field: as large as the place left for it holds,
// in even pixels as the desktop shows it — the largest whole multiple of
// the field in the screen's own pixels, or below one the field smoothed to
// fit; never a sharp fraction that makes some columns wider than others.
// A dense screen (a phone's: two or more of its pixels to a page pixel)
// whose whole multiple would leave more than a quarter of the room unused
// shows the field smoothed to fit instead: at that density the smoothing
// cannot be seen, and at 390 × 844 the whole multiple would be a field 240
// page pixels wide where 390 fit. With the
// touch controls shown they take the side of the screen the thumbs reach:
// below the field upright, either side of it sideways; nothing goes under
// a notch or a rounded corner (the safe-area insets).
(function () {
    var kDense = 2; // screen pixels to a page pixel
    var kLeastShare = 0.75; // of the room, below which a dense screen smooths
    var kGap = 8;
    // The field's size is the canvas's own, which the game gives it as it
    // opens its screen; the page places the field again then.
    var canvas = document.getElementById('canvas');
    var bar = document.getElementById('bar');
    var help = document.getElementById('help');
    var controls = document.getElementById('touch');
    // Reads the browser's safe-area insets, which only CSS can name.
    var insets = document.createElement('div');
    insets.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
        'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
    document.body.appendChild(insets);

    function px(value) {
        return value + 'px';
    }

    function place(target, left, top, width, height) {
        target.style.left = px(left);
        target.style.top = px(top);
        if (width !== undefined) {
            target.style.width = px(width);
            target.style.height = px(height);
        }
    }

    // emscripten takes the canvas's own size off whenever it sets the video
    // mode, so the field's size lives in the page's style.
    function placeCanvas(left, top, width, height, sharp) {
        var style = document.body.style;
        style.setProperty('--field-left', px(left));
        style.setProperty('--field-top', px(top));
        style.setProperty('--field-width', px(width));
        style.setProperty('--field-height', px(height));
        document.body.classList.toggle('smooth', !sharp);
    }

    // The field's size in the page's pixels for a box, and whether its
    // pixels stay sharp.
    function fieldSize(width, height, ratio) {
        var fits = Math.min(width * ratio / canvas.width, height * ratio / canvas.height);
        var sharp = fits >= 1 && (ratio < kDense || Math.floor(fits) >= fits * kLeastShare);
        var scale = (sharp ? Math.floor(fits) : fits) / ratio;
        return { width: canvas.width * scale, height: canvas.height * scale, sharp: sharp };
    }

    // Whole pixels of the screen, so that a sharp field starts on one.
    function snap(value, ratio) {
        return Math.round(value * ratio) / ratio;
    }

    Module.placeField = function () {
        var ratio = window.devicePixelRatio || 1;
        var style = getComputedStyle(insets);
        var safe = {
            left: parseFloat(style.paddingLeft), right: parseFloat(style.paddingRight),
            top: parseFloat(style.paddingTop), bottom: parseFloat(style.paddingBottom),
        };
        var width = window.innerWidth - safe.left - safe.right;
        var height = window.innerHeight - safe.top - safe.bottom;
        var box = { left: safe.left, top: safe.top, width: width, height: height };
        var touch = !controls.hidden;
        var upright = height > width;
        controls.className = touch ? (upright ? 'upright' : 'sideways') : '';
        if (Module.describeInput)
            Module.describeInput(); // the help names where the controls now are
        if (touch && upright) {
            // The lower part for the thumbs, at least its controls' own height.
            var thumbs = Math.max(controls.offsetHeight, height * 0.4);
            box.height -= thumbs;
            place(controls, safe.left, safe.top + height - thumbs, width, thumbs);
        } else if (touch) {
            var side = controls.querySelector('#stick').offsetWidth + 2 * kGap;
            box.left += side;
            box.width -= 2 * side;
            place(controls, safe.left, safe.top, width, height);
        }
        // Under the field, as tall as they are at its width: the bar, the
        // study row while a replay is studied (web/study.js), the help.
        var under = [bar, document.getElementById('study'), help].filter(Boolean);
        under.forEach(function (line) {
            line.style.width = px(box.width);
            box.height -= line.offsetHeight;
        });
        var size = fieldSize(Math.max(box.width, 1), Math.max(box.height, 1), ratio);
        var left = snap(box.left + (box.width - size.width) / 2, ratio);
        var top = snap(box.top + (box.height - size.height) / 2, ratio);
        placeCanvas(left, top, size.width, size.height, size.sharp);
        var lineTop = top + size.height;
        under.forEach(function (line) {
            place(line, box.left, lineTop);
            lineTop += line.offsetHeight;
        });
        // Where the field went, and for which page.
        Module.fieldShown = { left: left, top: top, width: size.width, height: size.height, sharp: size.sharp,
                              page: [window.innerWidth, window.innerHeight, ratio] };
    };

    document.body.classList.add('placed');
    window.addEventListener('resize', Module.placeField);
    if (window.visualViewport)
        window.visualViewport.addEventListener('resize', Module.placeField);
    // A screen of another density (a window moved across, the page zoomed)
    // need not resize the page: the density's media query says so where the
    // browser tells it, and each frame the game shows looks.
    function followDensity() {
        if (window.devicePixelRatio !== Module.fieldShown.page[2])
            Module.placeField();
    }
    function watchDensity() {
        matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)').addEventListener('change', function () {
            followDensity();
            watchDensity();
        }, { once: true });
    }
    Module.placeField();
    watchDensity();
    Module.frameFollowers.push(followDensity);
})();
