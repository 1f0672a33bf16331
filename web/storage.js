// The page's IndexedDB as the folder the game keeps its best in (/save), in
// the records emscripten's IDBFS keeps, so that a load reads them back.
//
// Before the game starts, the folder is filled from the store; a browser
// that keeps nothing for the page (storage blocked, a private window) gets a
// plain note, and the game plays without keeping the score.
//
// A new best is never written over a higher one, whichever tab wrote that:
// the store's score is read and the new one written in one transaction. A
// write that fails, or does not finish within a few seconds, is said on the
// page in one line, and the game plays on.

var kSaveFolder = '/save';
var kScoreFile = '/save/GameEngine.dat';
var kRunFile = '/save/best.rjr';
var kFileMode = 33206; // a regular file, rw-rw-rw-, as the game's own files
var kWriteWaitMs = 3000;

Module.preRun = (Module.preRun || []).concat(function () {
    Module.storageKept = false;
    var done = function (fault) {
        Module.storageKept = !fault;
        if (fault)
            Module.storageFault('this browser keeps nothing for this page');
        removeRunDependency('storage');
    };
    addRunDependency('storage');
    try {
        FS.mkdir(kSaveFolder);
        FS.mount(IDBFS, {}, kSaveFolder);
        FS.syncfs(true, done);
    } catch (fault) {
        done(fault);
    }
});

// Why a write did not happen, in the page's words.
function storageFaultText(fault) {
    var name = fault && fault.name;
    if (name === 'QuotaExceededError')
        return 'the browser\'s storage for this page is full';
    return 'the browser refused it (' + (name || fault) + ')';
}

// The store's record of a file, as IDBFS reads it back at the next load.
function fileRecord(bytes, when) {
    return { timestamp: when, mode: kFileMode, contents: bytes };
}

// The tab's own copy follows what the store holds.
function copyIntoFolder(path, record) {
    if (!record)
        return;
    FS.writeFile(path, record.contents);
    FS.utime(path, record.timestamp.getTime(), record.timestamp.getTime());
}

// Called by the game (web/Storage.cpp) once its own copy holds the new best
// and its run.
Module.keepBest = function (value) {
    var run = FS.readFile(kRunFile);
    var settled = false;
    var settle = function (fault) {
        if (settled)
            return;
        settled = true;
        clearTimeout(timer);
        if (fault)
            Module.storageFault('the high score ' + value + ' is not kept: ' + fault);
    };
    var timer = setTimeout(function () { settle('the browser did not finish writing it'); },
                           kWriteWaitMs);
    IDBFS.getDB(kSaveFolder, function (fault, db) {
        if (fault)
            return settle(storageFaultText(fault));
        var transaction, store;
        try {
            transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        } catch (refused) {
            return settle(storageFaultText(refused));
        }
        var kept = null; // the store's records, when they hold as much or more
        var score = store.get(kScoreFile);
        score.onsuccess = function () {
            var text = score.result ? new TextDecoder().decode(score.result.contents) : null;
            if (text !== null && ccall('HoldsAtLeast', 'number', ['string', 'number'], [text, value])) {
                kept = { score: score.result };
                var best = store.get(kRunFile);
                best.onsuccess = function () { kept.run = best.result; };
                return;
            }
            var now = new Date();
            store.put(fileRecord(new TextEncoder().encode(String(value)), now), kScoreFile);
            store.put(fileRecord(run, now), kRunFile);
        };
        transaction.oncomplete = function () {
            if (kept) {
                copyIntoFolder(kScoreFile, kept.score);
                copyIntoFolder(kRunFile, kept.run);
            }
            settle(null);
        };
        transaction.onabort = function () { settle(storageFaultText(transaction.error)); };
    });
};
