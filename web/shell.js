// Checks the file's bytes with the game's own reader: a good replay starts
// playing at once in this page, from a fresh world with its seed and high
// score; a bad one leaves the game as it was and its reason is returned.
Module.offerReplay = function (name, bytes) {
    var endBefore = Module.replayEnd;
    Module.replayEnd = null;
    FS.writeFile('/offered.rjr', bytes);
    var fault = UTF8ToString(_PlayOfferedReplay());
    if (fault) {
        Module.replayEnd = endBefore;
        return 'Cannot play "' + name + '": ' + fault + '.';
    }
    Module.replayName = name;
    Module.playsReplay = true;
    return '';
};

// What the page does after each frame the game shows (web/fit.js, web/study.js):
// none of its scripts asks for a repaint of its own.
Module.frameFollowers = [];
Module.frameShown = function () {
    Module.frameFollowers.forEach(function (follow) {
        follow();
    });
};

// Back to a live game from a replay, without a reload.
Module.leaveReplay = function () {
    _LeaveReplay();
};

// The best run kept beside the high score, or null.
Module.bestRun = function () {
    try {
        return FS.readFile('/save/best.rjr');
    } catch (fault) {
        return null;
    }
};

// Calls `then` once the game runs.
Module.whenRunning = function (then) {
    if (Module.running)
        then();
    else
        setTimeout(function () { Module.whenRunning(then); }, 100);
};
