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
