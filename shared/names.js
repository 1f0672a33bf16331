// The player's name in this browser and the keys of the names it holds,
// kept in localStorage, for every page of the hall: the hall's own page and
// the game it serves. A key is given once, by the hall, when a name is first
// used; it goes with every later run and delete under that name.
(function () {
    'use strict';
    var kName = 'rockjaw-hall-name';
    var kKeys = 'rockjaw-hall-name-keys';

    function read(item, fallback) {
        try {
            return localStorage.getItem(item) || fallback;
        } catch (fault) {
            return fallback; // a browser that keeps nothing asks again
        }
    }
    function write(item, value) {
        try {
            localStorage.setItem(item, value);
        } catch (fault) {
            // kept for this page only
        }
    }
    // Names as the hall tells them apart, near enough for one player's own.
    function keyed(name) {
        return name.normalize('NFKC').toLowerCase();
    }
    function keys() {
        try {
            return JSON.parse(read(kKeys, '{}')) || {};
        } catch (fault) {
            return {};
        }
    }

    window.RockjawNames = {
        remembered: function () { return read(kName, ''); },
        remember: function (name) { write(kName, name); },
        keyOf: function (name) { return keys()[keyed(name)] || ''; },
        keep: function (name, key) {
            var held = keys();
            held[keyed(name)] = key;
            write(kKeys, JSON.stringify(held));
        },
        // The query of a run's submission under the name: the name and its key.
        query: function (name) {
            var key = this.keyOf(name);
            return 'name=' + encodeURIComponent(name) + (key ? '&nameKey=' + encodeURIComponent(key) : '');
        },
    };
}());
