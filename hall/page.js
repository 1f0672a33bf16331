// The hall's page: a replay file dropped on it, or chosen, is submitted under
// the name given, with the name's key when this browser holds it (both
// remembered here), and the page says where it stands and shows the tables
// anew. Without this script the page still shows every table.
(function () {
    'use strict';
    var kLongestName = 32;
    var drop = document.getElementById('drop');
    var nameField = document.getElementById('run-name');
    var fileField = document.getElementById('run-file');
    var note = document.getElementById('drop-note');
    var names = window.RockjawNames;

    function say(text) {
        note.textContent = text;
    }

    function answerOf(response) {
        return response.json().then(function (answer) {
            if (!response.ok)
                throw new Error(answer.error || 'the hall answered ' + response.status);
            return answer;
        });
    }

    // The tables as the hall now has them, in place of those shown.
    function showTablesAnew() {
        fetch(location.pathname + location.search)
            .then(function (response) { return response.text(); })
            .then(function (html) {
                var fresh = new DOMParser().parseFromString(html, 'text/html');
                ['today', 'all-time'].forEach(function (id) {
                    var shown = document.getElementById(id), made = fresh.getElementById(id);
                    if (shown && made)
                        shown.replaceWith(made);
                });
            })
            .catch(function () {
                // the tables shown stay; a reload shows the new ones
            });
    }

    function submit(file) {
        var name = nameField.value.trim();
        if (!name || Array.from(name).length > kLongestName) {
            say('Give a name of 1 to ' + kLongestName + ' characters, then drop or choose the file again.');
            nameField.focus();
            return;
        }
        names.remember(name);
        say('Checking "' + file.name + '"…');
        fetch('/api/runs?' + names.query(name), {
            method: 'POST',
            headers: { 'Content-Type': 'application/octet-stream' },
            body: file,
        })
            .then(answerOf, function () {
                throw new Error('the hall cannot be reached; the file is still yours to drop again');
            })
            .then(function (run) {
                var said = run.kept
                    ? 'Proved: best game ' + run.score + (run.rank ? ', rank ' + run.rank : ', your earlier run stands ahead') +
                      '. To delete this run later, keep its key: ' + run.deleteKey + '.'
                    : 'Proved: best game ' + run.score + ', no better than your best: not kept.';
                if (run.nameKey) {
                    names.keep(name, run.nameKey);
                    said += ' The name "' + name + '" is yours now; its key, kept in this browser, is ' + run.nameKey +
                            ': keep a copy, it cannot be found again.';
                }
                say(said);
                drop.dataset.run = run.id;
                showTablesAnew();
            })
            .catch(function (fault) {
                say('Not submitted: ' + fault.message + '.');
            });
    }

    nameField.value = names.remembered();
    fileField.addEventListener('change', function () {
        if (fileField.files.length)
            submit(fileField.files[0]);
        fileField.value = '';
    });
    document.addEventListener('dragover', function (event) {
        event.preventDefault();
        drop.classList.add('over');
    });
    document.addEventListener('dragleave', function () {
        drop.classList.remove('over');
    });
    document.addEventListener('drop', function (event) {
        event.preventDefault();
        drop.classList.remove('over');
        if (event.dataTransfer.files.length)
            submit(event.dataTransfer.files[0]);
    });
    drop.hidden = false;
}());
