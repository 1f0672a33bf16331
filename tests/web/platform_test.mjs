// The page as a platform, in headless Chromium: played on a phone's touch
// screen alone, with gamepads scripted at the Gamepad API, offline after one
// visit and moving to a new build whole, within its transfer budget, at rest
// while paused, and in even pixels at every size. The page is served by its
// own server (web/serve.py). Every wait is for a state of the page.
// Arguments: the folder published, desktop_frames, the desktop game folder,
// a folder to work and leave pictures in, web/serve.py, web/Publish.cmake,
// web/sw.js.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PageServer } from './serve.mjs';
import {
    animationFrames, bestRunKeys, desktopDrawing, desktopFrames, freshProfile, kChromium, kChromiumArgs,
    pixelList, runCheck, waitForCanvas, waitForPage,
} from './page_tools.mjs';

const [siteFolder, framesTool, gameFolder, workFolder, serverProgram, publishScript, workerSource] =
    process.argv.slice(2);
const kSeed = 20261213;
const kPlayFrames = 600;
const kFirstVisitBudget = 750 * 1000; // bytes
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kPhoneSideways = { ...kPhone, width: 844, height: 390, isLandscape: true };
const kLaptop = { width: 1366, height: 768 };
// The game-key byte's bits (shared/GameKeys.h).
const kRight = 1 << 3, kQ = 1 << 4, kA = 1 << 5, kZ = 1 << 6, kReturn = 1 << 7;
const kLabels = ['Move', 'Top row', 'Middle row', 'Bottom row', 'Start'];
const kGestureSteps = 10;

const draw = desktopDrawing(framesTool, gameFolder);
const { titleHash, playFrameOfHash } = desktopFrames(draw, kSeed, kPlayFrames);
const marks = {
    scoreZero: pixelList(draw('number', 650, 20, 0)),
    scoreLabel: pixelList(draw('text', 600, 0, 'Score:')),
    gameOver: pixelList(draw('text', 300, 50, 'GAME OVER!')),
    newBest: pixelList(draw('text', 280, 250, 'A New Highscore!')),
    paused: pixelList(draw('paused')),
    padLine: pixelList(draw('text', 400, 500, 'Pad Connected - Press Start')),
};
const screens = path.join(workFolder, 'screens');
fs.mkdirSync(screens, { recursive: true });

const server = new PageServer(serverProgram);
const address = await server.start(siteFolder);
const profile = freshProfile(workFolder);
const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    // Touches make gestures (a pinch zooms, a swipe scrolls) as on a phone
    // only with the flag that lets the protocol's touches do so.
    args: [...kChromiumArgs, '--enable-gpu-benchmarking'],
});
let failures = 0;
const pagesOpen = [];

// ROCKJAW_CHECKS=word runs only the checks whose names hold the word.
async function check(name, body) {
    if (process.env.ROCKJAW_CHECKS && !name.includes(process.env.ROCKJAW_CHECKS))
        return;
    if (!await runCheck(name, body))
        ++failures;
    for (const page of pagesOpen.splice(0))
        await page.browserContext().close().catch(() => {});
}

// A page of its own (its own storage and service workers) at the address;
// `prepare` is a script, or a list of them, run before the page's own.
async function openPage(viewport, prepare = [], query = `?seed=${kSeed}`) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    pagesOpen.push(page);
    page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await page.setViewport(viewport);
    for (const script of [].concat(prepare))
        await page.evaluateOnNewDocument(script);
    await page.goto(`${address}${query}`);
    return page;
}

const canvasState = (page, what, test) => waitForCanvas(page, workFolder, what, test, marks);
const pageState = (page, what, test, argument) => waitForPage(page, workFolder, what, test, argument);

async function boxOf(page, selector) {
    return page.$eval(selector, (element) => {
        const box = element.getBoundingClientRect();
        return { left: box.left, top: box.top, right: box.right, bottom: box.bottom,
                 x: box.left + box.width / 2, y: box.top + box.height / 2, width: box.width, height: box.height };
    });
}

function overlap(a, b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Fingers on the screen, by the DevTools protocol's touch events: each call
// gives every finger down after it, by id.
async function fingers(page) {
    const cdp = await page.createCDPSession();
    const down = new Map();
    const send = (type) => cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: [...down.entries()].map(([id, at]) => ({ id, x: at.x, y: at.y })),
    });
    return {
        async put(id, at) { down.set(id, at); await send('touchStart'); },
        async slide(id, at) { down.set(id, at); await send('touchMove'); },
        async lift(id) {
            down.delete(id);
            await send('touchEnd');
        },
        async tap(at) {
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ id: 9, ...at }] });
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        },
    };
}

// Waits for a score above 0 while the rows are held: the player may meet an
// enemy first, and a game over at 0 is followed by another, which `restart`
// starts and `released` ends holding.
const kMostGames = 5;

async function untilScored(page, restart, released) {
    for (let game = 1; ; ++game) {
        const seen = await canvasState(page, 'a score above 0', (seen) => seen.shows.scoreLabel &&
                                       (!seen.shows.scoreZero || seen.shows.gameOver));
        if (!seen.shows.scoreZero)
            return;
        if (game === kMostGames)
            throw new Error(`${kMostGames} games ended at 0`);
        await restart();
        await canvasState(page, 'the next game', (seen) => !seen.shows.gameOver);
        await released();
    }
}

function framesHolding(keys, all) {
    return keys.filter((held) => (held & all) === all).length;
}

await check('a phone: controls at the first touch, a game started, moved and slammed with touches alone, a squash felt', async () => {
    const page = await openPage(kPhone, () => {
        // The phone's buzzer, counted.
        window.buzzes = 0;
        navigator.vibrate = () => ++window.buzzes > 0;
    });
    await canvasState(page, 'the title', (seen) => seen.hash === titleHash);
    if (!await page.$eval('#touch', (controls) => controls.hidden))
        throw new Error('the touch controls show before any touch');
    const untouched = await page.$eval('#help', (help) => help.textContent);
    if (!/Touch the screen/.test(untouched))
        throw new Error(`before a touch the page says ${JSON.stringify(untouched)}`);
    const touch = await fingers(page);
    await touch.tap(await boxOf(page, '#canvas'));
    await pageState(page, 'the controls', () => !document.getElementById('touch').hidden);
    for (const label of kLabels)
        if (!await page.$(`#touch [aria-label="${label}"]`))
            throw new Error(`no control is named "${label}"`);
    await page.screenshot({ path: path.join(screens, 'phone-upright.png') });
    const field = await boxOf(page, '#canvas');
    for (const control of ['#stick', '#rows', '#start'])
        if (overlap(field, await boxOf(page, control)))
            throw new Error(`${control} covers the field`);
    // Upright the row buttons sit under the field, one above the other.
    const uprightHelp = await page.$eval('#help', (help) => help.textContent);
    if ((await boxOf(page, '#rows')).top < field.bottom || /beside/.test(uprightHelp) ||
        !/on the right, top to bottom/.test(uprightHelp))
        throw new Error(`upright, with the row buttons under the field, the help says ${JSON.stringify(uprightHelp)}`);

    const start = await boxOf(page, '#start');
    await touch.put(1, start);
    await canvasState(page, 'the playing field', (seen) => playFrameOfHash.has(seen.hash));
    await touch.lift(1);
    // One thumb holds the pad to the right, the other two rows at once.
    const stick = await boxOf(page, '#stick');
    const top = await boxOf(page, '[aria-label="Top row"]');
    const bottom = await boxOf(page, '[aria-label="Bottom row"]');
    await touch.put(1, { x: stick.x, y: stick.y });
    await touch.slide(1, { x: stick.right - 4, y: stick.y });
    await touch.put(2, top);
    await touch.put(3, bottom);
    await untilScored(page, () => touch.put(4, start), () => touch.lift(4));
    await pageState(page, 'a buzz for the squash', () => window.buzzes > 0);
    await touch.lift(2);
    await touch.lift(3);
    await touch.lift(1);
    await touch.put(2, await boxOf(page, '[aria-label="Middle row"]'));
    await canvasState(page, 'GAME OVER!, a new best', (seen) => seen.shows.gameOver && seen.shows.newBest);
    await touch.lift(2);
    const keys = await pageState(page, 'the best run kept', () => Module.bestRun() !== null).then(() => bestRunKeys(page));
    const seen = { start: framesHolding(keys, kReturn), together: framesHolding(keys, kRight | kQ | kZ),
                   middle: framesHolding(keys, kA) };
    if (!seen.start || !seen.together || !seen.middle)
        throw new Error(`the game saw Start ${seen.start}, right with the top and bottom rows ${seen.together}, the middle row ${seen.middle} frames`);
    console.log(`the game saw right with two rows held together for ${seen.together} frames`);

    // Double taps, a pinch and a swipe under the thumbs zoom nothing and
    // scroll nothing.
    for (const at of [await boxOf(page, '#canvas'), await boxOf(page, '#help'), await boxOf(page, '#stick')]) {
        await touch.tap(at);
        await touch.tap(at);
        await touch.put(5, { x: at.x - 10, y: at.y });
        await touch.put(6, { x: at.x + 10, y: at.y });
        for (let step = 1; step <= kGestureSteps; ++step) {
            await touch.slide(5, { x: at.x - 10 - 15 * step, y: at.y - 20 * step });
            await touch.slide(6, { x: at.x + 10 + 15 * step, y: at.y - 20 * step });
        }
        await touch.lift(6);
        await touch.lift(5);
    }
    await animationFrames(page, 30);
    const view = await page.evaluate(() => ({ scale: visualViewport.scale, x: scrollX, y: scrollY,
                                              selected: String(getSelection()) }));
    if (view.scale !== 1 || view.x !== 0 || view.y !== 0 || view.selected)
        throw new Error(`after double taps, pinches and swipes the page is ${JSON.stringify(view)}`);

    await page.keyboard.press('ShiftLeft');
    await pageState(page, 'the controls hidden after a key', () => document.getElementById('touch').hidden);
    const help = await page.$eval('#help', (help) => help.textContent);
    if (!/Enter starts/.test(help))
        throw new Error(`after a key the page says ${JSON.stringify(help)}`);
});

await check('a phone held sideways: the field between the thumbs', async () => {
    const page = await openPage(kPhoneSideways);
    await canvasState(page, 'the title', (seen) => seen.hash === titleHash);
    const touch = await fingers(page);
    await touch.tap(await boxOf(page, '#canvas'));
    await pageState(page, 'the controls', () => !document.getElementById('touch').hidden);
    await page.screenshot({ path: path.join(screens, 'phone-sideways.png') });
    const field = await boxOf(page, '#canvas');
    const stick = await boxOf(page, '#stick');
    const rows = await boxOf(page, '#rows');
    if (!(stick.right <= field.left && rows.left >= field.right))
        throw new Error(`the pad (${stick.left}-${stick.right}) and the rows (${rows.left}-${rows.right}) are not either side of the field (${field.left}-${field.right})`);
    const help = await page.$eval('#help', (help) => help.textContent);
    if (!/slam the row beside them/.test(help))
        throw new Error(`sideways, the row buttons beside the rows, the help says ${JSON.stringify(help)}`);
});

// Page sizes, their screens' pixels to a page pixel, and how the field
// shows: a whole multiple of its pixels, or smoothed (0). A phone's dense
// screen smooths where the whole multiple would leave a quarter of the room.
// The first is the page as it opened, the others as it is resized.
const kSizes = [
    [1366, 768, 1, 1], [1366, 768, 1.25, 1], [1920, 1080, 1, 1], [2560, 1440, 1.5, 3],
    [2560, 1440, 1, 2], [640, 480, 1, 0], [390, 844, 3, 0], [844, 390, 2, 1],
];
// Layout rounds to 1/64 of a page pixel.
const kLayoutStep = 1 / 64;

await check('even pixels: a whole multiple of the field, or smoothed to fit', async () => {
    const page = await openPage(kLaptop);
    await canvasState(page, 'the title', (seen) => seen.hash === titleHash);
    await page.screenshot({ path: path.join(screens, 'laptop-1366x768.png') });
    const faults = [];
    for (const [width, height, ratio, whole] of kSizes) {
        await page.setViewport({ width, height, deviceScaleFactor: ratio });
        await pageState(page, `the field placed at ${width}×${height} at ${ratio}`, (size) => Module.fieldShown.page.join() === size,
                        [width, height, ratio].join());
        const shown = await page.evaluate(() => {
            const canvas = document.getElementById('canvas');
            const box = canvas.getBoundingClientRect();
            return { width: box.width, left: box.left, top: box.top, rendering: getComputedStyle(canvas).imageRendering };
        });
        const pixels = shown.width * ratio / 720;
        const onGrid = (at) => Math.abs(at * ratio - Math.round(at * ratio)) <= kLayoutStep * ratio;
        const asExpected = whole
            ? Math.abs(pixels - whole) <= kLayoutStep && onGrid(shown.left) && onGrid(shown.top) && shown.rendering !== 'auto'
            : shown.rendering === 'auto';
        if (!asExpected)
            faults.push(`${width}×${height} at ${ratio}: ${pixels.toFixed(3)} screen pixels a pixel from (${shown.left}, ${shown.top}), ${shown.rendering}; ${whole ? `${whole}× sharp` : 'smoothed'} expected`);
    }
    if (faults.length)
        throw new Error(faults.join('; '));
});

// The test's own pads, at the API the page reads.
function scriptedPads() {
    const kButtons = 17;
    window.testPads = [null, null, null, null];
    navigator.getGamepads = () => window.testPads;
    window.plugPad = (index) => {
        window.testPads[index] = {
            index, id: `Test pad ${index}`, connected: true, mapping: 'standard', timestamp: 0,
            axes: [0, 0, 0, 0],
            buttons: Array.from({ length: kButtons }, () => ({ pressed: false, touched: false, value: 0 })),
        };
        window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: window.testPads[index] }));
    };
    window.holdPad = (index, buttons, axes = [0, 0]) => {
        const pad = window.testPads[index];
        pad.buttons.forEach((button, number) => {
            button.pressed = buttons.includes(number);
            button.value = button.pressed ? 1 : 0;
        });
        pad.axes = [axes[0], axes[1], 0, 0];
    };
    window.unplugPad = (index) => {
        window.testPads[index] = null;
    };
}

await check('gamepads: Start starts, the stick moves, the rows slam, two pads at once, unplugging pauses', async () => {
    const kSouth = 0, kEast = 1, kNorth = 3, kStart = 9;
    const page = await openPage(kLaptop, scriptedPads);
    await canvasState(page, 'the title', (seen) => seen.hash === titleHash && !seen.shows.padLine);
    await page.evaluate(() => plugPad(0));
    await canvasState(page, 'the title\'s pad line', (seen) => seen.shows.padLine);
    const help = await page.$eval('#help', (help) => help.textContent);
    if (!/Start starts/.test(help) || !/stick/.test(help))
        throw new Error(`with a pad the page says ${JSON.stringify(help)}`);
    await page.evaluate((start) => holdPad(0, [start]), kStart);
    await canvasState(page, 'the playing field', (seen) => playFrameOfHash.has(seen.hash));
    await page.evaluate(() => { plugPad(1); holdPad(1, [], [1, 0]); holdPad(0, []); });
    await page.evaluate((rows) => holdPad(0, rows), [kNorth, kSouth]);
    await untilScored(page, () => page.evaluate((buttons) => holdPad(0, buttons), [kNorth, kSouth, kStart]),
                      () => page.evaluate((rows) => holdPad(0, rows), [kNorth, kSouth]));
    await page.evaluate((east) => { holdPad(0, [east]); holdPad(1, []); }, kEast);
    await canvasState(page, 'GAME OVER!, a new best', (seen) => seen.shows.gameOver && seen.shows.newBest);
    const keys = await pageState(page, 'the best run kept', () => Module.bestRun() !== null).then(() => bestRunKeys(page));
    const seen = { start: framesHolding(keys, kReturn), together: framesHolding(keys, kRight | kQ | kZ),
                   middle: framesHolding(keys, kA) };
    if (!seen.start || !seen.together || !seen.middle)
        throw new Error(`the game saw Start ${seen.start}, one pad's stick with the other's rows ${seen.together}, East ${seen.middle} frames`);

    await page.evaluate(() => holdPad(0, []));
    await page.evaluate((start) => holdPad(0, [start]), kStart);
    await canvasState(page, 'a new game', (seen) => seen.shows.scoreLabel && !seen.shows.gameOver);
    await page.evaluate(() => unplugPad(1));
    await canvasState(page, 'PAUSED once a pad is unplugged', (seen) => seen.shows.paused);
});

// A game started with Enter and paused with P, its paused screen shown.
async function pauseAGame(page) {
    await canvasState(page, 'the title', (seen) => seen.hash === titleHash);
    await page.keyboard.down('Enter');
    await canvasState(page, 'the playing field', (seen) => playFrameOfHash.has(seen.hash));
    await page.keyboard.up('Enter');
    await page.keyboard.press('KeyP');
    await canvasState(page, 'PAUSED', (seen) => seen.shows.paused);
}

// Counts the repaints the page asks for.
function countRepaints() {
    window.repaintsAsked = 0;
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
        ++window.repaintsAsked;
        return ask(callback);
    };
}

// Once the page says it rests on the paused screen, the repaints it asks for
// in the two seconds after.
const kRestWindowMs = 2000;

async function repaintsAtRest(page) {
    await pageState(page, 'the page at rest', () => Module.atRest);
    return page.evaluate((ms) => new Promise((done) => {
        const before = window.repaintsAsked;
        setTimeout(() => done(window.repaintsAsked - before), ms);
    }), kRestWindowMs);
}

await check('paused, the page asks for no repaint: with no pad until a key, with a pad until its Start', async () => {
    const kStart = 9;
    const page = await openPage(kLaptop, [countRepaints, scriptedPads]);
    await pauseAGame(page);
    const withoutPad = await repaintsAtRest(page);
    await page.keyboard.press('KeyP');
    await canvasState(page, 'play again after P', (seen) => !seen.shows.paused);

    await page.evaluate(() => plugPad(0));
    await page.keyboard.press('KeyP');
    await canvasState(page, 'PAUSED with a pad connected', (seen) => seen.shows.paused);
    const withPad = await repaintsAtRest(page);
    await page.evaluate((start) => holdPad(0, [start]), kStart);
    await canvasState(page, 'play again after the pad\'s Start', (seen) => !seen.shows.paused);
    if (withoutPad !== 0 || withPad !== 0)
        throw new Error(`at rest for ${kRestWindowMs / 1000} s the page asked for ${withoutPad} repaints with no pad, ${withPad} with one`);
});

await check('paused, the page draws nothing: the canvas untouched for 60 repaints', async () => {
    const page = await openPage(kLaptop, () => {
        window.canvasDrawn = 0;
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
            ++window.canvasDrawn;
            return put.apply(this, args);
        };
    });
    await pauseAGame(page);
    await animationFrames(page, 2);
    const before = await page.evaluate(() => window.canvasDrawn);
    await animationFrames(page, 60);
    const after = await page.evaluate(() => window.canvasDrawn);
    if (after !== before)
        throw new Error(`the paused page drew the canvas ${after - before} times in 60 repaints`);
    await page.keyboard.press('KeyM');
    await pageState(page, 'the muted mark drawn', (count) => window.canvasDrawn > count, after);
    await page.keyboard.press('KeyP');
    await pageState(page, 'play again', (count) => window.canvasDrawn > count + 5, after);
});

await check('the folder published holds exactly the page\'s files, each with its compressed copies', async () => {
    const kFiles = ['index.html', 'rockjaw.js', 'rockjaw.wasm', 'rockjaw.data', 'sw.js', 'manifest.webmanifest',
                    'icon-32.png', 'icon-192.png', 'icon-512.png'];
    const expected = kFiles.flatMap((name) => [name, `${name}.br`, `${name}.gz`]).sort();
    const present = fs.readdirSync(siteFolder).sort();
    if (present.join() !== expected.join())
        throw new Error(`it holds ${present.join(', ')}`);
});

// A copy of the folder published as another build would publish it: its
// page and program marked, its worker and compressed copies made again.
function anotherBuild(mark) {
    const folder = path.join(workFolder, `build-${mark}`);
    fs.rmSync(folder, { recursive: true, force: true });
    // As a build leaves it: the compressed copies are made again only for
    // files changed since.
    fs.cpSync(siteFolder, folder, { recursive: true, preserveTimestamps: true });
    fs.appendFileSync(path.join(folder, 'index.html'), `<script>window.pageBuild = '${mark}';</script>\n`);
    fs.appendFileSync(path.join(folder, 'rockjaw.js'), `\nModule.programBuild = '${mark}';\n`);
    execFileSync('cmake', [`-DSITE=${folder}`, `-DWORKER=${workerSource}`, '-P', publishScript]);
    return folder;
}

async function cachesKept(page) {
    return page.evaluate(() => caches.keys());
}

await check('offline after one visit, within the budget; a new build takes over whole at the next load', async () => {
    const first = server.requests.length;
    const page = await openPage(kLaptop);
    await pageState(page, 'the game kept for offline', () => navigator.serviceWorker.getRegistration()
        .then((kept) => kept && kept.active && kept.active.state === 'activated'));
    const visit = server.requests.slice(first);
    const bytes = visit.reduce((sum, request) => sum + request.bytes, 0);
    console.log(`the first visit transferred ${bytes} bytes in ${visit.length} responses: ` +
                visit.map((request) => `${request.path} ${request.status} ${request.bytes}`).join(', '));
    if (bytes > kFirstVisitBudget)
        throw new Error(`the first visit transferred ${bytes} bytes, more than ${kFirstVisitBudget}`);
    const kept = await cachesKept(page);
    // Installable: a manifest naming the game, standalone, with its icons.
    const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        const found = await (await fetch(link.href)).json();
        const icons = await Promise.all(found.icons.map(async (icon) => {
            const picture = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
            return `${icon.sizes} ${picture.width}x${picture.height}`;
        }));
        return { name: found.name, display: found.display, icons };
    });
    if (manifest.name !== 'Rockjaw' || manifest.display !== 'standalone' ||
        !manifest.icons.includes('192x192 192x192') || !manifest.icons.includes('512x512 512x512'))
        throw new Error(`the manifest gives ${JSON.stringify(manifest)}`);

    await server.stop();
    await page.reload();
    await canvasState(page, 'the title with the network gone', (seen) => seen.hash === titleHash);
    await page.keyboard.down('Enter');
    await canvasState(page, 'a game with the network gone', (seen) => playFrameOfHash.has(seen.hash));
    await page.keyboard.up('Enter');

    // A new build at the same address: this load still runs the old one
    // whole while the new one is fetched beside it.
    await server.start(anotherBuild('B'), server.port);
    await page.reload();
    await pageState(page, 'the new build fetched and waiting', () => navigator.serviceWorker.getRegistration()
        .then((kept) => kept && kept.waiting !== null && kept.waiting.state === 'installed'));
    const old = await page.evaluate(() => ({ page: window.pageBuild, program: Module.programBuild,
                                             running: Module.running }));
    if (old.page || old.program || !old.running)
        throw new Error(`while the new build waits the page runs ${JSON.stringify(old)}`);
    await page.reload();
    await pageState(page, 'the new build running', () => window.Module && Module.running).catch(async (fault) => {
        const state = await page.evaluate(() => navigator.serviceWorker.getRegistration().then((kept) => ({
            page: window.pageBuild, program: window.Module && Module.programBuild,
            active: kept && kept.active && kept.active.state, waiting: kept && kept.waiting && kept.waiting.state,
            controlled: Boolean(navigator.serviceWorker.controller) }))).catch((lost) => lost.message);
        throw new Error(`${fault.message}; the page and its workers: ${JSON.stringify(state)}`);
    });
    const now = await page.evaluate(() => ({ page: window.pageBuild, program: Module.programBuild }));
    if (now.page !== 'B' || now.program !== 'B')
        throw new Error(`the next load runs the page of build ${now.page} and the program of build ${now.program}`);
    const left = await pageState(page, 'only the new build kept',
                                 (before) => caches.keys().then((names) => names.length === 1 && names[0] !== before && names),
                                 kept[0]);
    console.log(`kept before: ${kept.join(', ')}; after the new build took over: ${left.join(', ')}`);
});

await browser.close().catch(() => {});
await server.stop();
fs.rmSync(profile, { recursive: true, force: true });
process.exit(failures === 0 ? 0 : 1);
