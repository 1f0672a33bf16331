// What the page tests share: the desktop's pictures to hold the canvas to,
// a look at the canvas, and waits for a state of the page.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export const kDeadlineMs = 60000;
export const kChromium = '/usr/bin/chromium';
export const kChromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                              '--disable-background-networking', '--disable-component-update',
                              '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

// The browser's profile lives in the work folder, not in /tmp: a run that is
// killed (ctest's time limit) leaves nothing behind there, and the next run
// removes what one left here.
export function freshProfile(workFolder) {
    for (const old of fs.readdirSync(workFolder).filter((name) => name.startsWith('profile-')))
        fs.rmSync(path.join(workFolder, old), { recursive: true, force: true });
    return fs.mkdtempSync(path.join(workFolder, 'profile-'));
}

// What desktop_frames draws (see its header), run in the desktop game folder.
export function desktopDrawing(framesTool, gameFolder) {
    return (...args) => execFileSync(framesTool, [gameFolder, ...args.map(String)],
                                     { encoding: 'utf8', maxBuffer: 256 << 20 });
}

// "X Y RRGGBB" lines as a flat array x, y, rgb, ...
export function pixelList(text) {
    const flat = [];
    for (const line of text.trim().split('\n')) {
        const [x, y, rgb] = line.split(' ');
        flat.push(Number(x), Number(y), parseInt(rgb, 16));
    }
    return flat;
}

// The title's hash, and the frame of each hash the desktop shows playing
// with no key held after the Enter that starts the game.
export function desktopFrames(draw, seed, count) {
    const lines = draw('frames', seed, count).trim().split('\n');
    const playFrameOfHash = new Map();
    for (const line of lines.slice(1)) {
        const [, frame, hash] = line.split(' ');
        if (!playFrameOfHash.has(Number(hash)))
            playFrameOfHash.set(Number(hash), Number(frame));
    }
    return { titleHash: Number(lines[0].split(' ')[1]), playFrameOfHash };
}

// What the canvas shows: desktop_frames' hash of it, and which of the marks
// (pixel lists) it holds every pixel of.
export async function look(page, marks) {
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

async function waitUntil(page, folder, what, seeNow) {
    const deadline = Date.now() + kDeadlineMs;
    while (Date.now() < deadline) {
        const seen = await seeNow().catch(() => null);
        if (seen)
            return seen;
        await new Promise((tick) => setTimeout(tick, 30));
    }
    const picture = path.join(folder, `failure-${what.replace(/\W+/g, '-')}.png`);
    await page.screenshot({ path: picture }).catch(() => {});
    throw new Error(`${what}: not seen within ${kDeadlineMs / 1000} s (the page as it was: ${picture})`);
}

// Waits for the canvas to pass `test` (of what look() sees with the marks);
// on the deadline the page's picture is left in `folder`.
export async function waitForCanvas(page, folder, what, test, marks) {
    return waitUntil(page, folder, what, async () => {
        const seen = await look(page, marks);
        return test(seen) ? seen : null;
    });
}

// Waits for `test(argument)`, run in the page, to give something true; the
// page may be loading again meanwhile.
export async function waitForPage(page, folder, what, test, argument) {
    return waitUntil(page, folder, what, () => page.evaluate(test, argument));
}

// Waits for the browser to show this many more pictures.
export async function animationFrames(page, count) {
    await page.evaluate((count) => new Promise((done) => {
        const next = () => (--count <= 0 ? done() : requestAnimationFrame(next));
        requestAnimationFrame(next);
    }), count);
}

// The game keys of every frame of the page's best run (web/shell.js's
// Module.bestRun), or null while none is kept.
export async function bestRunKeys(page) {
    const bytes = await page.evaluate(() => {
        const run = Module.bestRun();
        return run ? [...run] : null;
    });
    if (!bytes)
        return null;
    const kHeader = 25, kCrc = 4;
    return bytes.slice(kHeader, bytes.length - kCrc);
}

// A crushes the player; the best game the page counted.
async function crushToGameOver(page, folder) {
    await page.keyboard.down('KeyA');
    await waitForPage(page, folder, 'GAME OVER', () => Module._HallRunOver());
    await page.keyboard.up('KeyA');
    return page.evaluate(() => Module._HallBestGame());
}

// In the game served by a hall: Enter starts a game; Q and Z crush bugs
// until the best game is above 0; A crushes the player. Returns the best
// game the page counted.
export async function playHallGame(page, folder) {
    for (const key of ['Enter', 'KeyQ', 'KeyZ'])
        await page.keyboard.down(key);
    await waitForPage(page, folder, 'a score above 0', () => Module._HallBestGame() > 0);
    for (const key of ['Enter', 'KeyQ', 'KeyZ'])
        await page.keyboard.up(key);
    return crushToGameOver(page, folder);
}

// A game the page starts for the hall (today's challenge, a game played
// live): Enter held until the page started it, `moves` held a moment (a run
// of its own), then A crushes the player. Returns the best game it counted.
export async function playHallGameToItsEnd(page, folder, moves) {
    await page.evaluate(() => { Module.hallGame = null; });
    await page.keyboard.down('Enter');
    await waitForPage(page, folder, 'the game started for the hall',
                      () => Module.hallGame && Module._LiveFramesPlayed() > 0);
    await page.keyboard.up('Enter');
    for (const key of moves)
        await page.keyboard.down(key);
    await waitForPage(page, folder, 'a moment played', () => Module._LiveFramesPlayed() > 30);
    for (const key of moves)
        await page.keyboard.up(key);
    return crushToGameOver(page, folder);
}

// Submits the page's run under the name; returns the hall's answer.
export async function submitHallRun(page, folder, name) {
    await page.click('#hall-name', { clickCount: 3 });
    await page.keyboard.type(name);
    await waitForPage(page, folder, 'the submit button', () => !document.getElementById('submit-run').disabled);
    await page.click('#submit-run');
    return waitForPage(page, folder, 'the hall\'s answer', () => Module.hallRun);
}

// What the desktop's rockjaw --verify makes of a run's bytes: its best game
// and its line.
export function desktopVerify(gameFolder, workFolder, bytes) {
    const file = path.join(workFolder, 'hall-run.rjr');
    fs.writeFileSync(file, bytes);
    const line = execFileSync(path.join(gameFolder, 'rockjaw'), ['--verify', file], { encoding: 'utf8' });
    const best = /best game (\d+)/.exec(line);
    if (!best)
        throw new Error(`rockjaw --verify said ${JSON.stringify(line)}`);
    return { best: Number(best[1]), line: line.trim() };
}

export async function runCheck(name, body) {
    const started = Date.now();
    try {
        await body();
        console.log(`ok: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
        return true;
    } catch (fault) {
        console.log(`FAILED: ${name}: ${fault.message}`);
        return false;
    }
}
