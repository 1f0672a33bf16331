// Runs before the game starts: mounts the page's IndexedDB as the folder the
// game keeps its best in, and holds the start until the browser has read it
// back. A browser that keeps nothing for the page (storage blocked, a private
// window) gets a plain note, and the game plays without keeping the score.
Module.preRun = (Module.preRun || []).concat(function () {
    Module.storageKept = false;
    var done = function (fault) {
        Module.storageKept = !fault;
        if (fault)
            Module.storageFault(fault);
        removeRunDependency('storage');
    };
    addRunDependency('storage');
    try {
        FS.mkdir('/save');
        FS.mount(IDBFS, {}, '/save');
        FS.syncfs(true, done);
    } catch (fault) {
        done(fault);
    }
});

// A replay given to the page plays from a fresh start of the game: a good one
// is handed to the next load of the page through sessionStorage (this tab
// alone, gone once read) and the page reloads, so that start-up, its seed and
// its high-score read run exactly as in the session that made it.
var kHandedReplayKey = 'rockjaw.replay';

function binaryString(bytes) {
    var text = '';
    for (var at = 0; at < bytes.length; at += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
}

Module.preRun = Module.preRun.concat(function () {
    var handed = null;
    try {
        handed = sessionStorage.getItem(kHandedReplayKey);
        Module.replayName = sessionStorage.getItem(kHandedReplayKey + '.name');
        sessionStorage.removeItem(kHandedReplayKey);
        sessionStorage.removeItem(kHandedReplayKey + '.name');
    } catch (fault) {
        handed = null; // storage blocked: nothing was handed over
    }
    if (handed !== null)
        FS.writeFile('/replay.rjr', Uint8Array.from(handed, function (c) { return c.charCodeAt(0); }));
    Module.playsReplay = handed !== null;
});

// Checks the file's bytes with the game's own reader: returns the reason a
// bad one cannot play, or hands a good one over and reloads the page.
Module.offerReplay = function (name, bytes) {
    FS.writeFile('/offered.rjr', bytes);
    var fault = UTF8ToString(_CheckOfferedReplay());
    FS.unlink('/offered.rjr');
    if (fault)
        return 'Cannot play "' + name + '": ' + fault + '.';
    try {
        sessionStorage.setItem(kHandedReplayKey, binaryString(bytes));
        sessionStorage.setItem(kHandedReplayKey + '.name', name);
    } catch (fault) {
        return 'Cannot play "' + name + '": this browser keeps nothing for the page, not even across a reload.';
    }
    location.reload();
    return '';
};

// The best run kept beside the high score, or null.
Module.bestRun = function () {
    try {
        return FS.readFile('/save/best.rjr');
    } catch (fault) {
        return null;
    }
};
