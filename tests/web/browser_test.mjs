// The browser build played in headless Chromium or Firefox: served from
// 127.0.0.1 by the page's own server (web/serve.py),
// driven with real key events through the DevTools protocol, and its canvas
// held to what the desktop build draws (desktop_frames) for the same seed.
// Every wait is for a state of the page, with a generous deadline.
// Replays travel both ways: the desktop's golden replay plays to the desktop's
// score in the page, and the page's best run to the page's score on the
// desktop (the desktop game's --timedemo).
// The archive of replays (tests/replays/verify.txt) ends on its lines in the
// page too, drawn and undrawn.
// Arguments: the folder the browser build publishes, desktop_frames, the
// desktop game folder, a folder to work and leave failure pictures in, the
// archive of replays, web/serve.py, and the browser: chromium or firefox.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PageServer, serveWithStandInHall } from './serve.mjs';
import {
    desktopDrawing, freshProfile, kChromium, kChromiumArgs, kDeadlineMs, look as lookAt, pixelList, runCheck,
} from './page_tools.mjs';

const [webFolder, framesTool, gameFolder, workFolder, archiveArgument, serverProgram, browserName] =
    process.argv.slice(2);
// Chromium reads no file whose path holds "..".
const archive = path.resolve(archiveArgument);
const goldenReplay = path.join(archive, 'one-minute.rjr');
const kSeed = 20261213;
const kOtherSeed = 1; // a page that plays a replay deals the replay's seed, not its own
const kPlayFrames = 600; // ten seconds of play: the test reads one of its first frames
const kBrowsers = {
    chromium: {
        executablePath: kChromium,
        args: kChromiumArgs,
    },
    firefox: {
        browser: 'firefox',
        executablePath: '/usr/bin/firefox-esr',
        extraPrefsFirefox: { 'media.autoplay.default': 0 },
    },
};

const desktop = desktopDrawing(framesTool, gameFolder);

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

const server = new PageServer(serverProgram);
const address = await server.start(webFolder);

const profile = freshProfile(workFolder);
const browser = await puppeteer.launch({ ...kBrowsers[browserName], headless: true, userDataDir: profile });

let page;
let failures = 0;

async function finish(code) {
    await browser.close().catch(() => {});
    await server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(code);
}

// What the canvas shows: the hash desktop_frames computes, and which of the
// marks it holds every pixel of.
function look() {
    return lookAt(page, marks);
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

// A check that needs what only Chromium offers (the DevTools protocol's
// downloads) is left out in the other browsers.
async function check(name, body, chromiumOnly = false) {
    if (chromiumOnly && browserName !== 'chromium')
        return;
    // ROCKJAW_CHECKS=word runs only the checks whose names hold the word.
    if (process.env.ROCKJAW_CHECKS && !name.includes(process.env.ROCKJAW_CHECKS))
        return;
    if (!await runCheck(name, body))
        ++failures;
}

async function openPage(prepare, query = `?seed=${kSeed}`, context = browser) {
    page = await context.newPage();
    page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await page.setViewport({ width: 720, height: 540 });
    if (prepare)
        await page.evaluateOnNewDocument(prepare);
    await page.goto(`${address}${query}`);
}

// A state of the page, which may be reloading meanwhile.
async function waitForPage(what, test, ...args) {
    const deadline = Date.now() + kDeadlineMs;
    while (Date.now() < deadline) {
        const seen = await page.evaluate(test, ...args).catch(() => null);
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

await check('served without a hall, the page asks for nothing that fails', async () => {
    await waitForPage('the game', () => window.Module && Module.running);
    const failed = server.requests.filter((request) => request.status >= 400);
    if (failed.length)
        throw new Error(`the page asked for ${failed.map((request) => `${request.path} (${request.status})`).join(', ')}`);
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
// Holds Q and Z until the score rises above 0. The player stands still, so a
// chaser may reach it before the jaws catch anything: a game over at 0 is
// followed by another, the rows still held.
const kMostGames = 5;

async function slamUntilAScore() {
    await page.keyboard.down('KeyQ');
    await page.keyboard.down('KeyZ');
    for (let game = 1; ; ++game) {
        const seen = await waitFor('a score above 0', (seen) => seen.shows.scoreLabel &&
                                   (!seen.shows.scoreZero || seen.shows.gameOver));
        if (!seen.shows.scoreZero)
            break;
        if (game === kMostGames)
            throw new Error(`${kMostGames} games ended at 0`);
        await page.keyboard.down('Enter');
        await waitFor('the next game', (seen) => !seen.shows.gameOver);
        await page.keyboard.up('Enter');
    }
    await page.keyboard.up('KeyQ');
    await page.keyboard.up('KeyZ');
}

await check('Q and Z crush bugs: the score rises above 0', slamUntilAScore);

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
    if (bytes.readUInt32LE(13) !== kSeed)
        throw new Error(`the run was recorded with the seed ${bytes.readUInt32LE(13)}, not the page's ${kSeed}`);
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
}, true);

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

await check('the desktop\'s golden replay plays in the page, without a reload, to the desktop\'s score and high score', async () => {
    const expected = desktopTimedemo(goldenReplay);
    const storedBefore = await storedHighScore();
    const input = await page.$('#replay-file');
    await input.uploadFile(goldenReplay);
    const end = await playReplayToItsEnd();
    expectEnd(end, expected);
    const storedAfter = await storedHighScore();
    if (storedAfter !== storedBefore)
        throw new Error(`the replay changed the stored high score from ${storedBefore} to ${storedAfter}`);
    if (!await page.evaluate(() => window.notReloaded))
        throw new Error('the page was loaded again to play the replay');
    console.log(`the page: ${end.note}; the desktop: ${expected.line}`);
});

await check('"Back to the game" leaves the replay for the title, without a reload', async () => {
    await page.click('#leave-replay');
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await page.keyboard.down('Enter');
    await waitFor('the playing field', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.keyboard.up('Enter');
    if (!await page.evaluate(() => window.notReloaded && !Module.playsReplay))
        throw new Error('the page was loaded again, or still plays the replay');
    await page.close();
});

// A replay studied in the page: the row of controls under the field and the
// desktop's keys for it; a take-over into a practice game; a race of the run
// watched, its player a ghost drawn as the desktop draws it.
const kJumpFrames = 600;

// Opened as a player opens one, with "Play a replay…".
async function offer(file) {
    await (await page.$('#replay-file')).uploadFile(file);
    await waitForPage('the study row', () => Module.playsReplay && !document.getElementById('study').hidden);
}

async function frameShown() {
    return page.evaluate(() => _WatchedFrame());
}

async function waitForFrame(what, frame) {
    await page.waitForFunction((frame) => _WatchedFrame() === frame, { timeout: kDeadlineMs }, frame)
        .catch(async () => {
            throw new Error(`${what}: the replay is at frame ${await frameShown()}, not ${frame}`);
        });
}

async function studyButton(name) {
    await page.click(`#study button[aria-label="${name}"]`);
}

async function waitForPace(pace) {
    await page.waitForFunction((pace) => document.querySelector('#study output[aria-label="Pace"]').textContent === pace,
                               { timeout: kDeadlineMs }, pace)
        .catch(async () => {
            const shown = await page.evaluate(() => document.querySelector('#study output[aria-label="Pace"]').textContent);
            throw new Error(`the pace shown is ${shown}, not ${pace}`);
        });
}

await check('a replay studied in the page: held, stepped, moved 10 s and paced by its buttons and the desktop\'s keys, it ends as played straight', async () => {
    const expected = desktopTimedemo(goldenReplay);
    await openPage(null, `?seed=${kOtherSeed}`);
    await waitForPage('the game', () => window.Module && Module.running);
    await offer(goldenReplay);
    await page.waitForFunction((after) => _WatchedFrame() > after, { timeout: kDeadlineMs }, kJumpFrames + 100);
    await page.keyboard.press(' ');
    const held = await waitForPage('the replay held', () => _WatchHeld() && _WatchedFrame());
    // A test true as a boolean: Firefox hands an element back as nothing.
    await waitForPage('the button to resume', () => document.querySelector('#study button[aria-label="Resume the replay"]') !== null);
    const canvas = (await look()).hash;
    await waitForAnimationFrames(30);
    if (await frameShown() !== held || (await look()).hash !== canvas)
        throw new Error('the held replay moved on');
    for (let step = 1; step <= 2; ++step) {
        await page.keyboard.press('Period');
        await waitForFrame(`the key's step ${step}`, held + step);
    }
    await studyButton('Step one frame');
    await waitForFrame('the button\'s step', held + 3);
    await studyButton('Back 10 seconds');
    await waitForFrame('10 s back', held + 3 - kJumpFrames);
    await page.keyboard.press('KeyL');
    await waitForFrame('10 s on again', held + 3);
    if ((await look()).hash === canvas)
        throw new Error('the canvas still shows the frame first held');

    await studyButton('Faster');
    await waitForPace('2×');
    await page.keyboard.press('Equal');
    await waitForPace('4×');
    await page.keyboard.press('Minus');
    for (let i = 0; i < 4; ++i)
        await studyButton('Slower');
    await waitForPace('1/4×');
    for (let i = 0; i < 5; ++i)
        await studyButton('Faster');
    await waitForPace('8×');
    const started = Date.now();
    await page.keyboard.press('KeyK');
    // Played straight, a repaint runs one frame (a few after a stall); at 8×, eight.
    const perRepaint = await page.evaluate(() => new Promise((done) => {
        const first = _WatchedFrame();
        let repaints = 0;
        const count = () => (++repaints < 20 ? requestAnimationFrame(count)
                                              : done((_WatchedFrame() - first) / repaints));
        requestAnimationFrame(count);
    }));
    if (!(perRepaint > 4))
        throw new Error(`at 8× the page ran ${perRepaint} frames a repaint`);
    const end = await waitForPage('the replay\'s end', () => Module.replayEnd);
    expectEnd({ ...end, note: await noteText() }, expected);
    console.log(`held, stepped, moved and then at 8× (${perRepaint.toFixed(1)} frames a repaint) the replay ended on ` +
                `${expected.line.replace(/.*; /, '')}; its last ${(3600 - held - 3) / 60} s played in ` +
                `${((Date.now() - started) / 1000).toFixed(1)} s`);

    await page.keyboard.press('KeyJ');
    await waitForPage('the replay playing again', () => !Module.replayEnd && /^Playing/.test(document.getElementById('note').textContent));
    expectEnd({ ...(await waitForPage('its end again', () => Module.replayEnd)), note: await noteText() }, expected);
    await page.close();
});

await check('taking over: the player\'s keys play on from the frame shown, a practice never kept as a best; then a race of the run, its ghost as the desktop draws it', async () => {
    const context = await browser.createBrowserContext(); // nothing kept yet
    await openPage(null, `?seed=${kOtherSeed}`, context);
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await offer(path.join(archive, 'title.rjr'));
    await page.keyboard.press('KeyT');
    await waitForPage('the practice', () => !Module.playsReplay && document.getElementById('study').hidden &&
                                             /^Practice from/.test(document.getElementById('note').textContent));
    await page.keyboard.down('Enter');
    await waitFor('a game started by the player', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.keyboard.up('Enter');
    await page.keyboard.down('KeyQ');
    await page.keyboard.down('KeyZ');
    await waitFor('a score above 0', (seen) => seen.shows.scoreLabel && !seen.shows.scoreZero);
    await page.keyboard.up('KeyQ');
    await page.keyboard.up('KeyZ');
    await page.keyboard.down('KeyA');
    await waitFor('GAME OVER!, a new best of the practice', (seen) => seen.shows.gameOver && seen.shows.newBest);
    await page.keyboard.up('KeyA');
    // The save is tried in the frame that shows the new best, synchronously.
    const kept = await page.evaluate(() => {
        try {
            return new TextDecoder().decode(FS.readFile('/save/GameEngine.dat'));
        } catch (fault) {
            return Module.bestRun() ? 'a best run' : null;
        }
    });
    if (kept !== null || await storedHighScore() !== null)
        throw new Error(`the practice was kept: ${kept}, stored ${await storedHighScore()}`);

    await page.click('#leave-replay');
    const frames = desktop('race', goldenReplay, 0, kPlayFrames).trim().split('\n').map((line) => line.split(' ').map(Number));
    const ghosted = new Map(frames.filter(([, , plain, ghost]) => plain !== ghost).map(([, frame, , ghost]) => [ghost, frame]));
    await offer(goldenReplay);
    await studyButton('Race this run');
    await waitForPage('the race', () => !Module.playsReplay && /^Racing/.test(document.getElementById('note').textContent));
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await page.keyboard.down('Enter');
    const seen = await waitFor('the racer beside the run\'s ghost', (seen) => ghosted.has(seen.hash));
    await page.keyboard.up('Enter');
    await savePicture('race.png');
    console.log(`the canvas matched the desktop's race frame ${ghosted.get(seen.hash)}, its ghost drawn`);
    await page.close();
    await context.close();
});

// The bar under the field at the page's size, as the page shows it: every
// button, field and readout of the bar and the study row within the page,
// each label on one line, each line of them centred, the status line whole,
// and the lines under the field in order. Returns what is wrong, if anything.
async function barFaults(width, height) {
    await page.setViewport({ width, height });
    await waitForPage(`the field placed at ${width}×${height}`, (size) => Module.fieldShown.page.join() === size,
                      [width, height, 1].join());
    return page.evaluate(() => {
        const faults = [];
        const shown = (element) => element && element.getClientRects().length > 0;
        const box = (element) => element.getBoundingClientRect();
        const name = (element) => JSON.stringify(element.getAttribute('aria-label') || element.textContent || element.id);
        const rows = [document.getElementById('bar'), document.getElementById('study')].filter(shown);
        const lines = []; // of items side by side: their row, and where they reach
        for (const row of rows)
            for (const item of row.querySelectorAll('button, input, output')) {
                if (!shown(item))
                    continue;
                const at = box(item);
                if (at.left < 0 || at.right > innerWidth)
                    faults.push(`${name(item)} reaches past the page (${at.left}–${at.right})`);
                const text = document.createRange();
                text.selectNodeContents(item);
                if (item.tagName !== 'INPUT' && text.getClientRects().length > 1)
                    faults.push(`${name(item)} takes ${text.getClientRects().length} lines`);
                const line = lines.find((line) => line.row === row.id && at.top < line.bottom && line.top < at.bottom);
                if (line) {
                    line.left = Math.min(line.left, at.left);
                    line.right = Math.max(line.right, at.right);
                } else {
                    lines.push({ row: row.id, top: at.top, bottom: at.bottom, left: at.left, right: at.right });
                }
            }
        for (const line of lines)
            if (Math.abs(line.left - (innerWidth - line.right)) > 2)
                faults.push(`the ${line.row} line at ${Math.round(line.top)} is not centred (${line.left}–${line.right} of ${innerWidth})`);
        const note = document.getElementById('note');
        if (note.scrollWidth > note.clientWidth || note.scrollHeight > note.clientHeight + 1)
            faults.push(`the status line is cut: ${note.scrollWidth}×${note.scrollHeight} in ${note.clientWidth}×${note.clientHeight}`);
        const order = [document.getElementById('canvas'), ...rows, document.getElementById('help')];
        for (let i = 1; i < order.length; ++i)
            if (box(order[i]).top < box(order[i - 1]).bottom - 1)
                faults.push(`${order[i].id} overlaps ${order[i - 1].id}`);
        if (box(order[order.length - 1]).bottom > innerHeight + 1)
            faults.push('the help reaches past the page\'s bottom');
        return faults;
    });
}

const kLaptops = [[1024, 768], [1280, 800]];

await check('with a hall: the bar and the study row fit a laptop\'s page whole; a name of 32 emoji is kept; a hall gone keeps the run', async () => {
    const today = { date: '2031-01-02', seed: kSeed, token: 'stand-in', rules: 3 };
    const hall = await serveWithStandInHall(webFolder, today);
    try {
        page = await browser.newPage();
        page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
        await page.setViewport({ width: 1280, height: 800 });
        await page.goto(`${hall.address}?seed=${kSeed}`);
        await waitForPage('the hall\'s row', () => window.Module && Module.running && !document.getElementById('hall').hidden);
        const emoji = '\u{1F600}'.repeat(40);
        await page.type('#hall-name', emoji);
        const kept = await page.$eval('#hall-name', (field) => Array.from(field.value).length);
        if (kept !== 32)
            throw new Error(`the name field kept ${kept} of 40 emoji, not 32`);

        const faults = [];
        await offer(goldenReplay);
        await waitForPage('the replay scoring', () => /^Playing/.test(document.getElementById('note').textContent) &&
                                                     _WatchedFrame() > 600);
        const label = await page.$eval('#submit-run', (button) => button.textContent);
        if (label !== 'Submit this run')
            throw new Error(`while a replay plays the submit button reads ${JSON.stringify(label)}`);
        for (const [width, height] of kLaptops)
            faults.push(...(await barFaults(width, height)).map((fault) => `${width}×${height}, a replay studied: ${fault}`));
        await page.click('#play-challenge');
        await waitForPage('the challenge', () => /^Today's challenge/.test(document.getElementById('note').textContent));
        for (const [width, height] of kLaptops)
            faults.push(...(await barFaults(width, height)).map((fault) => `${width}×${height}, the challenge: ${fault}`));
        if (faults.length)
            throw new Error(faults.join('; '));

        await playToANewBest();
        await waitForPage('the run to submit', () => !document.getElementById('submit-run').disabled);
        await page.click('#submit-run');
        const note = await waitForPage('the hall gone', () => !/^Sending/.test(document.getElementById('note').textContent) &&
                                                             document.getElementById('note').textContent);
        if (!/cannot be reached/.test(note) || !/kept/.test(note))
            throw new Error(`with the hall gone the page says ${JSON.stringify(note)}`);
        await waitForPage('the run offered again', () => !document.getElementById('submit-run').disabled);
        await page.close();
    } finally {
        await hall.close();
    }
});

// Each archived replay in a page of its own kind: played as fast as the
// page draws (?timedemo), or without drawing (?verify).
async function playArchive(query, ended) {
    await openPage(null, query);
    await waitForPage('the game', () => window.Module && Module.running);
    for (const line of fs.readFileSync(path.join(archive, 'verify.txt'), 'utf8').trim().split('\n')) {
        const [name, ...tally] = line.split(' ');
        await page.evaluate((name, list) => {
            Module.offerReplay(name, new Uint8Array(list));
        }, name, [...fs.readFileSync(path.join(archive, name))]);
        const end = await waitForPage(`the end of ${name}`, () => window.Module && Module.replayEnd);
        ended(name, tally.join(' '), end);
    }
    await page.close();
}

await check('every archived replay ends on its line in the page, drawn and undrawn', async () => {
    const faults = [];
    await playArchive(`?timedemo`, (name, tally, end) => {
        const [, score, highScore] = /score (-?\d+), high score (-?\d+)$/.exec(tally);
        if (end.score !== Number(score) || end.highScore !== Number(highScore))
            faults.push(`${name} drawn ended on score ${end.score}, high score ${end.highScore}; its line: ${tally}`);
    });
    await playArchive(`?verify`, (name, tally, end) => {
        if (end.verified !== tally)
            faults.push(`${name} undrawn: ${end.verified}; its line: ${tally}`);
    });
    if (faults.length)
        throw new Error(faults.join('; '));
}, true);

// Plays a game in the page to a new best above 0: Enter, Q and Z until the
// score rises, then A crushes the player.
async function playToANewBest() {
    await waitFor('the title', (seen) => seen.hash === titleHash);
    await page.keyboard.down('Enter');
    await waitFor('the playing field', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.keyboard.up('Enter');
    await slamUntilAScore();
    await page.keyboard.down('KeyA');
    await waitFor('GAME OVER!, a new best', (seen) => seen.shows.gameOver && seen.shows.newBest);
    await page.keyboard.up('KeyA');
}

// Writes the store as another tab of the page would have: a score and a run.
async function storeAsAnotherTab(score, run) {
    await page.evaluate((score, run) => new Promise((done, failed) => {
        const open = indexedDB.open('/save', 21);
        open.onerror = () => failed(open.error);
        open.onsuccess = () => {
            const transaction = open.result.transaction('FILE_DATA', 'readwrite');
            const store = transaction.objectStore('FILE_DATA');
            const now = new Date();
            store.put({ timestamp: now, mode: 33206, contents: new TextEncoder().encode(score) },
                      '/save/GameEngine.dat');
            store.put({ timestamp: now, mode: 33206, contents: new Uint8Array(run) }, '/save/best.rjr');
            transaction.oncomplete = () => { open.result.close(); done(); };
            transaction.onabort = () => failed(transaction.error);
        };
    }), score, run);
}

await check('a tab never lowers the best another tab stored, nor replaces its run', async () => {
    const context = await browser.createBrowserContext();
    await openPage(null, `?seed=${kSeed}`, context);
    await waitFor('the title', (seen) => seen.hash === titleHash);
    const theirRun = [...fs.readFileSync(goldenReplay)];
    await storeAsAnotherTab('999', theirRun);
    await playToANewBest();
    // The page's own run is some hundred frames; the other tab's, a minute.
    await waitForPage('the tab to learn of the higher best and its run',
                      (length) => { const run = Module.bestRun(); return run && run.length === length; },
                      theirRun.length);
    if (await storedHighScore() !== '999')
        throw new Error(`the store holds ${await storedHighScore()} after a lower best, not 999`);
    await page.close();
    await context.close();
});

await check('a store with no room left: the page says the best is not kept, and plays on', async () => {
    const context = await browser.createBrowserContext();
    await openPage(null, `?seed=${kSeed}`, context);
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: address.replace(/\/$/, ''), quotaSize: 1 });
    await playToANewBest();
    const note = await waitForPage('the line that says so', () =>
        /is not kept/.test(document.getElementById('note').textContent) &&
        document.getElementById('note').textContent);
    if (!/^The high score \d+ is not kept: the browser's storage for this page is full\.$/.test(note))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    await page.keyboard.down('Enter');
    await waitFor('the next game', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.keyboard.up('Enter');
    await page.close();
    await context.close();
}, true);

await check('a file larger than any replay is refused before it is read, and takes no memory', async () => {
    await openPage();
    await waitForPage('the game', () => window.Module && Module.running);
    const memoryBefore = await page.evaluate(() => Module.HEAPU8.length);
    await page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(100 << 20)], 'huge.rjr'));
        document.getElementById('canvas').dispatchEvent(
            new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    const note = await waitForPage('the refusal', () =>
        /^Cannot play/.test(document.getElementById('note').textContent) &&
        document.getElementById('note').textContent);
    if (!/^Cannot play "huge\.rjr": it is larger than the longest replay \(216029 bytes/.test(note))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    const memoryAfter = await page.evaluate(() => Module.HEAPU8.length);
    if (memoryAfter !== memoryBefore)
        throw new Error(`the game's memory grew from ${memoryBefore} to ${memoryAfter} bytes`);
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

// The folder published, its game's packed files spoilt (all zeros), served
// at another address.
function spoiltCopy() {
    const folder = path.join(workFolder, 'spoilt');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder);
    for (const name of fs.readdirSync(webFolder).filter((name) => !/^rockjaw\.data\./.test(name)))
        fs.copyFileSync(path.join(webFolder, name), path.join(folder, name));
    fs.writeFileSync(path.join(folder, 'rockjaw.data'), Buffer.alloc(fs.statSync(path.join(webFolder, 'rockjaw.data')).size));
    return folder;
}

await check('spoilt files: a plain message, not a blank page', async () => {
    const spoilt = new PageServer(serverProgram);
    const spoiltAddress = await spoilt.start(spoiltCopy());
    try {
        page = await browser.newPage();
        await page.goto(`${spoiltAddress}?seed=${kSeed}`);
        const deadline = Date.now() + kDeadlineMs;
        let note = await noteText();
        while (!/could not start/.test(note) && Date.now() < deadline) {
            await new Promise((tick) => setTimeout(tick, 50));
            note = await noteText();
        }
        if (!/could not start/.test(note))
            throw new Error(`the page says ${JSON.stringify(note)}`);
        await page.close();
    } finally {
        await spoilt.stop();
    }
});

await finish(failures === 0 ? 0 : 1);
