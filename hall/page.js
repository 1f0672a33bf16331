// The hall's page: a replay file dropped on it, or chosen, is submitted under
// the name given (remembered in this browser), and the page says where it
// stands. Without this script the page still shows every table.
(function () {
    'use strict';
    var drop = document.getElementById('drop');
    var nameField = document.getElementById('run-name');
    var fileField = document.getElementById('run-file');
    var note = document.getElementById('drop-note');
    var kNameKey = 'rockjaw-hall-name';

    function say(text) {
        note.textContent = text;
    }
    function rememberedName() {
        try {
            return localStorage.getItem(kNameKey) || '';
        } catch (fault) {
            return '';
        }
    }
    function remember(name) {
        try {
            localStorage.setItem(kNameKey, name);
        } catch (fault) {
            // a browser that keeps nothing asks for the name again
        }
    }

    function submit(file) {
        var name = nameField.value.trim();
        if (!name) {
            say('Give a name first, then drop or choose the file again.');
            nameField.focus();
            return;
        }
        remember(name);
        say('Checking "' + file.name + '"…');
        fetch('/api/runs?name=' + encodeURIComponent(name), { method: 'POST', body: file })
            .then(function (response) {
                return response.json().then(function (answer) {
                    if (!response.ok)
                        throw new Error(answer.error || 'the hall answered ' + response.status);
                    return answer;
                });
            })
            .then(function (run) {
                var where = run.rank ? 'rank ' + run.rank : 'your earlier run stays: it scored as much or more';
                say('Proved: best game ' + run.score + ', ' + where + '. To delete this run later, keep its key: ' +
                    run.deleteKey);
                drop.dataset.run = run.id;
            })
            .catch(function (fault) {
                say('Not submitted: ' + fault.message + '.');
            });
    }

    nameField.value = rememberedName();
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
