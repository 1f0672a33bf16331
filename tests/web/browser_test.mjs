// The browser build played in headless Chromium: served from 127.0.0.1,
// driven with real key events through the DevTools protocol, and its canvas
// held to what the desktop build draws (desktop_frames) for the same seed.
// Every wait is for a state of the page, with a generous deadline.
// Replays travel both ways: the desktop's golden replay plays to the desktop's
// score in the page, and the page's best run to the page's score on the
// desktop (the desktop game's --timedemo).
// Arguments: the browser build's folder, desktop_frames, the desktop game
// folder, a folder to work and leave failure pictures in, the golden replay.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webFolder, framesTool, gameFolder, workFolder, goldenArgument] = process.argv.slice(2);
// Chromium reads no file whose path holds "..".
const goldenReplay = path.resolve(goldenArgument);
const kSeed = 20261213;
const kOtherSeed = 1; // a page that plays a replay deals the replay's seed, not its own
const kPlayFrames = 600; // ten seconds of play: the test reads one of its first frames
const kDeadlineMs = 60000;
const kChromium = '/usr/bin/chromium';

function desktop(...args) {
    return execFileSync(framesTool, [gameFolder, ...args.map(String)],
                        { encoding: 'utf8', maxBuffer: 256 << 20 });
}

// The desktop game's --timedemo of a replay file: its score and high score.
function desktopTimedemo(file) {
    const line = execFileSync(path.join(gameFolder, 'rockjaw'), ['--timedemo', file],
                              { encoding: 'utf8' }).trim();
    const found = /; score (-?\d+), high score (-?\d+)$/.exec(line);
    if (!found)
        throw new Error(`the desktop's --timedemo said ${JSON.stringify(line)}`);
    return { score: Number(found[1]), highScore: Number(found[2]), line };
}

// What the desktop game says of a bad replay file: the reason after its name.
function desktopRefusal(file) {
    try {
        execFileSync(path.join(gameFolder, 'rockjaw'), ['--timedemo', file], { stdio: 'pipe' });
    } catch (fault) {
        return /^rockjaw: cannot play "[^"]*": (.*)$/m.exec(String(fault.stderr))[1];
    }
    throw new Error(`the desktop played ${file}`);
}

// "X Y RRGGBB" lines as a flat array x, y, rgb, ...
function pixelList(text) {
    const flat = [];
    for (const line of text.trim().split('\n')) {
        const [x, y, rgb] = line.split(' ');
        flat.push(Number(x), Number(y), parseInt(rgb, 16));
    }
    return flat;
}

const frames = desktop('frames', kSeed, kPlayFrames).trim().split('\n');
const titleHash = Number(frames[0].split(' ')[1]);
const playFrameOfHash = new Map();
const pausedFrameOfHash = new Map();
for (const line of frames.slice(1)) {
    const [, frame, hash, paused] = line.split(' ');
    if (!playFrameOfHash.has(Number(hash)))
        playFrameOfHash.set(Number(hash), Number(frame));
    if (!pausedFrameOfHash.has(Number(paused)))
        pausedFrameOfHash.set(Number(paused), Number(frame));
}
const marks = {
    scoreLabel: pixelList(desktop('text', 600, 0, 'Score:')),
    highLabel: pixelList(desktop('text', 600, 40, 'High Score:')),
    scoreZero: pixelList(desktop('number', 650, 20, 0)),
    highZero: pixelList(desktop('number', 650, 60, 0)),
    gameOver: pixelList(desktop('text', 300, 50, 'GAME OVER!')),
    newBest: pixelList(desktop('text', 280, 250, 'A New Highscore!')),
    paused: pixelList(desktop('paused')),
};

// While set, the game's packed files are served spoilt (all zeros).
let spoilFiles = false;

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = path.join(webFolder, name === '/' ? 'index.html' : path.normalize(name));
    fs.readFile(file, (fault, bytes) => {
        if (fault) {
            response.writeHead(404);
            response.end();
            return;
        }
        if (spoilFiles && name === '/rockjaw.data')
            bytes.fill(0);
        response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
        response.end(bytes);
    });
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const address = `http://127.0.0.1:${server.address().port}/`;

// The browser's profile lives in the work folder, not in /tmp: a run that is
// killed (ctest's time limit) leaves nothing behind there, and the next run
// removes what one left here.
for (const old of fs.readdirSync(workFolder).filter((name) => name.startsWith('chromium-')))
    fs.rmSync(path.join(workFolder, old), { recursive: true, force: true });
const profile = fs.mkdtempSync(path.join(workFolder, 'chromium-'));
const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
});

let page;
let failures = 0;

async function finish(code) {
    await browser.close().catch(() => {});
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(code);
}

// What the canvas shows: the hash desktop_frames computes, and which of the
// marks it holds every pixel of.
async function look() {
    return page.evaluate((marks) => {
        const canvas = document.getElementById('canvas');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let hash = 2166136261;
        for (let i = 0; i < data.length; i += 4)
            for (let c = 0; c < 3; ++c)
                hash = Math.imul(hash ^ data[i + c], 16777619) >>> 0;
        const shows = {};
        for (const [name, list] of Object.entries(marks)) {
            shows[name] = true;
            for (let i = 0; i < list.length && shows[name]; i += 3) {
                const at = (list[i + 1] * canvas.width + list[i]) * 4;
                const rgb = data[at] << 16 | data[at + 1] << 8 | data[at + 2];
                shows[name] = rgb === list[i + 2];
            }
        }
        return { hash, shows };
    }, marks);
}

async function savePicture(name) {
    const file = path.join(workFolder, name);
    await page.screenshot({ path: file }).catch(() => {});
    return file;
}

async function waitFor(what, test) {
    const deadline = Date.now() + kDeadlineMs;
    let seen;
    while (Date.now() < deadline) {
        seen = await look();
        if (test(seen))
            return seen;
        await new Promise((tick) => setTimeout(tick, 20));
    }
    const picture = await savePicture(`failure-${what.replace(/\W+/g, '-')}.png`);
    throw new Error(`${what}: not seen within ${kDeadlineMs / 1000} s (the page as it was: ${picture})`);
}

// The animation frames the browser shows in the time given, counted there.
async function animationFramesPerSecond(ms) {
    return page.evaluate((ms) => new Promise((done) => {
        let count = 0;
        const start = performance.now();
        const count1 = () => {
            ++count;
            if (performance.now() - start < ms)
                requestAnimationFrame(count1);
            else
                done(count * 1000 / (performance.now() - start));
        };
        requestAnimationFrame(count1);
    }), ms);
}

async function waitForAnimationFrames(count) {
    await page.evaluate((count) => new Promise((done) => {
        const next = () => (--count <= 0 ? done() : requestAnimationFrame(next));
        requestAnimationFrame(next);
    }), count);
}

async function storedHighScore() {
    return page.evaluate(() => new Promise((done) => {
        const open = indexedDB.open('/save');
        open.onerror = () => done(null);
        open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains('FILE_DATA'))
                return done(null);
            const read = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/GameEngine.dat');
            read.onsuccess = () => done(read.result && read.result.contents
                ? new TextDecoder().decode(read.result.contents) : null);
            read.onerror = () => done(null);
        };
    }));
}

async function noteText() {
    return page.evaluate(() => {
        const note = document.getElementById('note');
        return note.hidden ? '' : note.textContent;
    });
}

async function check(name, body) {
    const started = Date.now();
    try {
        await body();
        console.log(`ok: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (fault) {
        ++failures;
        console.log(`FAILED: ${name}: ${fault.message}`);
    }
}

async function openPage(prepare, query = `?seed=${kSeed}`) {
    page = await browser.newPage();
    page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await page.setViewport({ width: 720, height: 540 });
    if (prepare)
        await page.evaluateOnNewDocument(prepare);
    await page.goto(`${address}${query}`);
}

// A state of the page, which may be reloading meanwhile.
async function waitForPage(what, test) {
    const deadline = Date.now() + kDeadlineMs;
    while (Date.now() < deadline) {
        const seen = await page.evaluate(test).catch(() => null);
        if (seen)
            return seen;
        await new Promise((tick) => setTimeout(tick, 50));
    }
    const picture = await savePicture(`failure-${what.replace(/\W+/g, '-')}.png`);
    throw new Error(`${what}: not seen within ${kDeadlineMs / 1000} s (the page as it was: ${picture}; it says ${JSON.stringify(await noteText().catch(() => ''))})`);
}

// Plays a replay the page was just given to its end, the keyboard's game keys
// held all the while (they must change nothing). Returns the page's end and
// what the page says.
async function playReplayToItsEnd() {
    await waitForPage('the replay playing', () => window.Module && Module.running && Module.playsReplay);
    const keys = ['KeyA', 'KeyZ', 'ArrowLeft', 'Enter'];
    for (const key of keys)
        await page.keyboard.down(key);
    const end = await waitForPage('the replay\'s end', () => window.Module && Module.replayEnd);
    for (const key of keys)
        await page.keyboard.up(key);
    return { ...end, note: await noteText() };
}

function expectEnd(end, expected) {
    if (end.score !== expected.score || end.highScore !== expected.highScore)
        throw new Error(`the page ended on score ${end.score}, high score ${end.highScore}; the desktop on ${expected.line}`);
    if (!end.note.startsWith('Replay ended: ') ||
        !end.note.endsWith(`score ${expected.score}, high score ${expected.highScore}`))
        throw new Error(`the page says ${JSON.stringify(end.note)}`);
}

await openPage();

await check('the title shows, pixel for pixel as the desktop draws it', async () => {
    await waitFor('the title', (seen) => seen.hash === titleHash);
    const fps = await animationFramesPerSecond(2000);
    console.log(`the page repaints ${fps.toFixed(1)} times a second`);
});

await check('Enter starts a game: the HUD, and a playing frame the desktop draws too', async () => {
    await page.keyboard.down('Enter');
    const seen = await waitFor('the playing field', (seen) => playFrameOfHash.has(seen.hash));
    await page.keyboard.up('Enter');
    if (!seen.shows.scoreLabel || !seen.shows.scoreZero || !seen.shows.highZero)
        throw new Error('the HUD does not show "Score:" 0 and a high score of 0');
    console.log(`the canvas matched the desktop's playing frame ${playFrameOfHash.get(seen.hash)}`);
});

await check('P pauses: the canvas stands still, dimmed as on the desktop', async () => {
    await waitFor('play', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.keyboard.press('KeyP');
    const first = await waitFor('PAUSED', (seen) => seen.shows.paused);
    await waitForAnimationFrames(60);
    const second = await look();
    if (second.hash !== first.hash)
        throw new Error('the paused canvas changed within a second');
    await page.keyboard.press('KeyP');
    await waitFor('play again', (seen) => !seen.shows.paused && seen.hash !== first.hash);
    if (!pausedFrameOfHash.has(first.hash))
        throw new Error('the paused screen differs from every one the desktop draws');
    console.log(`the paused canvas matched the desktop's, over playing frame ${pausedFrameOfHash.get(first.hash)}`);
});
await check('Q and Z crush bugs: the score rises above 0', async () => {
    await page.keyboard.down('KeyQ');
    await page.keyboard.down('KeyZ');
    // The game runs by the clock, the checks by the page's answers: on a busy
    // machine an enemy may reach the player before the rows crush one. Enter
    // then starts the next game, the rows still slamming.
    const scoredOrOver = (seen) => seen.shows.scoreLabel && (!seen.shows.scoreZero || seen.shows.gameOver);
    while ((await waitFor('a score above 0', scoredOrOver)).shows.scoreZero) {
        await page.keyboard.down('Enter');
        await waitFor('the next game', (seen) => !seen.shows.gameOver);
        await page.keyboard.up('Enter');
    }
    await page.keyboard.up('KeyQ');
    await page.keyboard.up('KeyZ');
});

await check('holding A crushes the player at its start: GAME OVER!, a new best', async () => {
    await page.keyboard.down('KeyA');
    await waitFor('GAME OVER!', (seen) => seen.shows.gameOver && seen.shows.newBest);
    await page.keyboard.up('KeyA');
});

await check('"Save best run" gives the run the desktop plays to the same best; the page plays it too', async () => {
    const downloads = fs.mkdtempSync(path.join(workFolder, 'downloads-'));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const file = path.join(downloads, 'best.rjr');
    let stored, bytes = null;
    // The game-over screen can still score: the run and the store are read
    // until they agree.
    const deadline = Date.now() + kDeadlineMs;
    while (bytes === null && Date.now() < deadline) {
        stored = await storedHighScore();
        if (stored === null) {
            await new Promise((tick) => setTimeout(tick, 50));
            continue;
        }
        fs.rmSync(file, { force: true });
        await page.click('#save-best');
        while (!fs.existsSync(file) && Date.now() < deadline)
            await new Promise((tick) => setTimeout(tick, 20));
        if (stored === await storedHighScore())
            bytes = fs.readFileSync(file);
    }
    if (bytes === null)
        throw new Error('no best run was saved');
    if (bytes.readUInt32LE(9) !== kSeed)
        throw new Error(`the run was recorded with the seed ${bytes.readUInt32LE(9)}, not the page's ${kSeed}`);
    const desktopEnd = desktopTimedemo(file);
    if (desktopEnd.highScore !== Number(stored) || desktopEnd.score !== Number(stored))
        throw new Error(`the page keeps the best ${stored}; its run on the desktop: ${desktopEnd.line}`);
    console.log(`the desktop plays the page's best run: ${desktopEnd.line}`);

    // Dropped on a page with a seed of its own, at 60 frames a second.
    await page.goto(`${address}?seed=${kOtherSeed}`);
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await page.evaluate((list) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(list)], 'best.rjr'));
        document.getElementById('canvas').dispatchEvent(
            new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [...bytes]);
    expectEnd(await playReplayToItsEnd(), desktopEnd);
});

await check('the best score survives a reload', async () => {
    const deadline = Date.now() + kDeadlineMs;
    let stored = null;
    while (stored === null && Date.now() < deadline) {
        stored = await storedHighScore();
        await new Promise((tick) => setTimeout(tick, 50));
    }
    if (!/^[1-9][0-9]*$/.test(stored || ''))
        throw new Error(`the browser keeps ${JSON.stringify(stored)} as the high score`);
    await page.reload();
    await waitFor('the title after the reload', (seen) => seen.hash === titleHash);
    const best = pixelList(desktop('number', 650, 60, stored));
    marks.best = best;
    await page.keyboard.down('Enter');
    await waitFor(`the HUD with the high score ${stored}`, (seen) => seen.shows.scoreLabel && seen.shows.best);
    await page.keyboard.up('Enter');
    delete marks.best;
    console.log(`the high score ${stored} came back after the reload`);
});

await check('losing the page\'s focus pauses a game', async () => {
    await waitFor('play', (seen) => seen.shows.scoreLabel && !seen.shows.paused && !seen.shows.gameOver);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    await waitFor('PAUSED', (seen) => seen.shows.paused);
    await page.keyboard.press('KeyP');
    await waitFor('play again', (seen) => !seen.shows.paused);
});
await page.close();

await check('a damaged replay: the reader\'s message, nothing played', async () => {
    const damaged = path.join(workFolder, 'damaged.rjr');
    const bytes = fs.readFileSync(goldenReplay);
    bytes[100] ^= 0x40;
    fs.writeFileSync(damaged, bytes);
    const reason = desktopRefusal(damaged);
    await openPage(null, `?seed=${kOtherSeed}&timedemo`);
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await page.evaluate(() => { window.notReloaded = true; });
    const input = await page.$('#replay-file');
    await input.uploadFile(damaged);
    const note = await waitForPage('the message', () => /^Cannot play/.test(document.getElementById('note').textContent) &&
                                                       document.getElementById('note').textContent);
    if (note !== `Cannot play "damaged.rjr": ${reason}.`)
        throw new Error(`the page says ${JSON.stringify(note)}; the desktop's reader ${JSON.stringify(reason)}`);
    if (!await page.evaluate(() => window.notReloaded && !Module.playsReplay && !Module.replayEnd))
        throw new Error('the page went on to play it');
});

await check('the desktop\'s golden replay plays in the page to the desktop\'s score and high score', async () => {
    const expected = desktopTimedemo(goldenReplay);
    const storedBefore = await storedHighScore();
    const input = await page.$('#replay-file');
    await input.uploadFile(goldenReplay);
    const end = await playReplayToItsEnd();
    expectEnd(end, expected);
    const storedAfter = await storedHighScore();
    if (storedAfter !== storedBefore)
        throw new Error(`the replay changed the stored high score from ${storedBefore} to ${storedAfter}`);
    console.log(`the page: ${end.note}; the desktop: ${expected.line}`);
    await page.close();
});

await check('storage blocked: the game plays, and says the score is not kept', async () => {
    await openPage(() => {
        Object.defineProperty(window, 'indexedDB', {
            get() { throw new DOMException('blocked', 'SecurityError'); },
        });
    });
    await waitFor('the title', (seen) => seen.hash === titleHash);
    const note = await noteText();
    if (!/keeps nothing/.test(note))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    await page.keyboard.down('Enter');
    await waitFor('the playing field', (seen) => playFrameOfHash.has(seen.hash));
    await page.keyboard.up('Enter');
    await page.close();
});

await check('no WebAssembly: a plain message', async () => {
    await openPage(() => {
        delete window.WebAssembly;
    });
    const note = await noteText();
    if (!/needs a browser that runs WebAssembly/.test(note))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    await page.close();
});

await check('spoilt files: a plain message, not a blank page', async () => {
    spoilFiles = true;
    await openPage();
    const deadline = Date.now() + kDeadlineMs;
    let note = await noteText();
    while (!/could not start/.test(note) && Date.now() < deadline) {
        await new Promise((tick) => setTimeout(tick, 50));
        note = await noteText();
    }
    spoilFiles = false;
    if (!/could not start/.test(note))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    await page.close();
});

await finish(failures === 0 ? 0 : 1);
