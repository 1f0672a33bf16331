// The browser build served by a real hall of fame, in headless Chromium: a
// game played in the page and submitted, found on the hall's page and proved
// to the score the desktop's --verify gives its replay; Watch plays it in the
// page to that score; today's challenge deals the day's seed and its run
// lands in today's table; a game played live is watched from other pages,
// also late, to the same end and kept as live; a player who leaves abandons
// the run; two pages race, each drawing the other's ghost. Every wait is for
// a state, with a generous deadline.
// Arguments: the browser build's folder, rockjaw-hall, the desktop game
// folder (its rockjaw verifies the run), a folder to work and leave failure
// pictures in, the archive of replays.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
    desktopVerify, freshProfile, kChromium, kChromiumArgs, kDeadlineMs, look, playHallGame,
    playHallGameToItsEnd, runCheck, submitHallRun,
} from './page_tools.mjs';

const [webFolder, hallProgram, gameFolder, workFolder, sourceReplays] = process.argv.slice(2);
const kSeed = 20261213;

const data = fs.mkdtempSync(path.join(workFolder, 'data-'));
const hall = spawn(hallProgram, ['--listen', '127.0.0.1', '--port', '0', '--data', data,
                                 '--web', webFolder], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((found, failed) => {
    let said = '';
    hall.stdout.on('data', (bytes) => {
        said += bytes;
        const serving = /serving (http:\/\/[^/]+\/)/.exec(said);
        if (serving)
            found(serving[1]);
    });
    hall.on('exit', (code) => failed(new Error(`the hall ended (${code}) before serving: ${said}`)));
});

const profile = freshProfile(workFolder);
const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args: kChromiumArgs,
});

let page;
let failures = 0;

async function finish(code) {
    await browser.close().catch(() => {});
    for (const other of others)
        await other.close().catch(() => {});
    for (const old of fs.readdirSync(workFolder).filter((name) => name.startsWith('profile-other-')))
        fs.rmSync(path.join(workFolder, old), { recursive: true, force: true });
    hall.kill('SIGTERM');
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(data, { recursive: true, force: true });
    process.exit(code);
}

async function check(name, body) {
    if (!await runCheck(name, body))
        ++failures;
}

async function waitForPage(what, test, ...args) {
    const deadline = Date.now() + kDeadlineMs;
    while (Date.now() < deadline) {
        const seen = await page.evaluate(test, ...args).catch(() => null);
        if (seen)
            return seen;
        await new Promise((tick) => setTimeout(tick, 50));
    }
    const picture = path.join(workFolder, `failure-hall-${what.replace(/\W+/g, '-')}.png`);
    await page.screenshot({ path: picture }).catch(() => {});
    const note = await page.evaluate(() => document.getElementById('note')?.textContent).catch(() => '');
    throw new Error(`${what}: not seen within ${kDeadlineMs / 1000} s (the page: ${picture}; it says ${JSON.stringify(note)})`);
}

async function openGame(query) {
    page = await browser.newPage();
    page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await page.setViewport({ width: 720, height: 600 });
    await page.goto(`${address}play/${query}`);
    await waitForPage('the game served by the hall, its hall controls shown',
                      () => window.Module && Module.running && !document.getElementById('hall').hidden);
}

const playAGame = () => playHallGame(page, workFolder);
const submitAs = (name) => submitHallRun(page, workFolder, name);

async function hallJson(route) {
    const response = await fetch(new URL(route, address));
    return response.json();
}


let played = null; // {run, best, name}

await check('a game played in the page is submitted and proved to the desktop\'s score', async () => {
    await openGame(`?seed=${kSeed}`);
    const best = await playAGame();
    const name = 'Page <b>player</b>';
    const run = await submitAs(name);
    if (run.score !== best || !(run.rank >= 1))
        throw new Error(`the page counted ${best}; the hall answered ${JSON.stringify(run)}`);
    const note = await page.evaluate(() => document.getElementById('note').textContent);
    if (!note.includes(`rank ${run.rank}`))
        throw new Error(`the page says ${JSON.stringify(note)}`);
    const bytes = Buffer.from(await (await fetch(new URL(`api/runs/${run.id}.rjr`, address))).arrayBuffer());
    const desktop = desktopVerify(gameFolder, workFolder, bytes);
    if (desktop.best !== run.score)
        throw new Error(`the hall proved ${run.score}; the desktop: ${desktop.line}`);
    console.log(`the hall proved best game ${run.score}, rank ${run.rank}; the desktop: ${desktop.line}`);
    played = { run, best, name };
});

await check('the run is on the hall\'s page, its name escaped, and Watch plays it to its score', async () => {
    if (!played)
        throw new Error('no run was submitted');
    await page.goto(address);
    const row = await page.$eval(`tr[data-run="${played.run.id}"]`, (row) => ({
        text: row.textContent, html: row.innerHTML,
    }));
    if (!row.text.includes(played.name) || !row.text.includes(String(played.run.score)) ||
        row.html.includes('<b>'))
        throw new Error(`the row reads ${JSON.stringify(row)}`);
    await Promise.all([page.waitForNavigation(), page.click(`tr[data-run="${played.run.id}"] a.watch`)]);
    await waitForPage('the run playing', () => window.Module && Module.playsReplay);
    const end = await waitForPage('the run\'s end', () => window.Module && Module.replayEnd);
    if (end.score !== played.run.score)
        throw new Error(`the watched run ended on ${JSON.stringify(end)}; the hall proved ${played.run.score}`);
    await page.close();
});

await check('today\'s challenge deals the day\'s seed, and its run is in today\'s table', async () => {
    const today = await hallJson('api/today');
    await openGame('');
    await page.click('#play-challenge');
    await waitForPage('the day\'s seed', (seed) => (Module._HallSessionSeed() >>> 0) === seed, today.seed);
    await playHallGameToItsEnd(page, workFolder, ['ArrowLeft']);
    const run = await submitAs('Challenger');
    if (run.table !== 'today' || run.rank !== 1)
        throw new Error(`the hall answered ${JSON.stringify(run)}`);
    const table = await hallJson('api/tables/today');
    if (table.runs.length !== 1 || table.runs[0].id !== run.id || table.table !== today.date)
        throw new Error(`today's table: ${JSON.stringify(table)}`);
    await page.close();
});

await check('a challenge game agreed to be sent goes to today\'s table as it ends', async () => {
    await openGame('');
    await page.click('#play-challenge');
    await waitForPage('the agreement offered', () => !document.getElementById('send-runs').parentElement.hidden);
    await page.click('#send-runs');
    await page.click('#hall-name', { clickCount: 3 });
    await page.keyboard.type('Agreed');
    await page.$eval('#hall-name', (field) => field.blur()); // the keys are the game's
    await playHallGameToItsEnd(page, workFolder, ['ArrowRight']);
    const run = await waitForPage('the run sent as the game ended', () => Module.hallRun && Module.hallRun.table === 'today' && Module.hallRun);
    if (!(run.rank >= 1))
        throw new Error(`the hall answered ${JSON.stringify(run)}`);
    await page.close();
});

await check('a challenge run the day\'s table refuses is offered to All time, not dropped', async () => {
    page = await browser.newPage();
    // Every token the page is given is one the hall never gave.
    await page.setRequestInterception(true);
    page.on('request', async (request) => {
        if (!request.url().endsWith('/api/today'))
            return request.continue();
        const today = await hallJson('api/today');
        request.respond({ status: 200, contentType: 'application/json',
                          body: JSON.stringify({ ...today, token: `1.${'0'.repeat(16)}.${'0'.repeat(64)}` }) });
    });
    await page.setViewport({ width: 720, height: 600 });
    await page.goto(`${address}play/`);
    await waitForPage('the hall\'s controls', () => window.Module && Module.running && !document.getElementById('hall').hidden);
    await page.click('#play-challenge');
    await waitForPage('the challenge', () => !document.getElementById('send-runs').parentElement.hidden);
    await playHallGameToItsEnd(page, workFolder, ['ArrowUp']);
    await page.click('#hall-name', { clickCount: 3 });
    await page.keyboard.type('Offered');
    await waitForPage('the submit button', () => !document.getElementById('submit-run').disabled);
    await page.click('#submit-run');
    await waitForPage('All time offered', () => document.getElementById('submit-run').textContent === 'Send to All time');
    await page.click('#submit-run');
    const run = await waitForPage('the run in All time', () => Module.hallRun && Module.hallRun.table === 'all' && Module.hallRun);
    if (!run.kept)
        throw new Error(`the hall answered ${JSON.stringify(run)}`);
    await page.close();
});

await check('a run dropped on the hall\'s page is proved, its name\'s key kept, the tables shown anew', async () => {
    page = await browser.newPage();
    await page.goto(address);
    await waitForPage('the page\'s script', () => !document.getElementById('drop').hidden);
    await page.click('#run-name', { clickCount: 3 });
    await page.keyboard.type('Dropper');
    const file = path.join(workFolder, 'dropped.rjr');
    fs.copyFileSync(path.join(sourceReplays, 'game-over.rjr'), file);
    await (await page.$('#run-file')).uploadFile(file);
    await waitForPage('the run proved', () => /Proved/.test(document.getElementById('drop-note').textContent));
    await waitForPage('the table shown anew', () => /Dropper/.test(document.getElementById('all-time').textContent));
    const key = await page.evaluate(() => RockjawNames.keyOf('Dropper'));
    const note = await page.evaluate(() => document.getElementById('drop-note').textContent);
    if (!key || !note.includes(key))
        throw new Error(`the key kept is ${JSON.stringify(key)}; the page says ${JSON.stringify(note)}`);
    await page.close();
});

// The live run the hall lists under the name, once it does.
async function liveRunNamed(name) {
    const deadline = Date.now() + kDeadlineMs;
    while (Date.now() < deadline) {
        const found = (await hallJson('api/live')).runs.find((run) => run.name === name);
        if (found)
            return found;
        await new Promise((tick) => setTimeout(tick, 100));
    }
    throw new Error(`${name} never showed among the live runs`);
}

// The name field holds only this name: a page remembers the last one.
async function typeName(into, name) {
    await into.click('#hall-name', { clickCount: 3 });
    await into.keyboard.type(name);
}

// A page that runs beside the others: a background tab of one browser gets
// no repaints, so each page that plays at once has a browser of its own.
const others = [];
async function openPage(query) {
    const own = await puppeteer.launch({
        executablePath: kChromium,
        headless: true,
        userDataDir: fs.mkdtempSync(path.join(workFolder, 'profile-other-')),
        args: kChromiumArgs,
    });
    others.push(own);
    const opened = (await own.pages())[0] || await own.newPage();
    opened.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await opened.setViewport({ width: 720, height: 600 });
    await opened.goto(`${address}play/${query}`);
    await waitForPageOf(opened, 'the game served by the hall', () => window.Module && Module.running);
    return opened;
}

async function waitForPageOf(other, what, test, ...args) {
    const kept = page;
    page = other;
    try {
        return await waitForPage(what, test, ...args);
    } finally {
        page = kept;
    }
}

// The canvas's hash, as page_tools' look() makes it.
async function canvasHash(of) {
    return (await look(of, {})).hash;
}

await check('a game played live is watched behind its player, from its start even late, and kept as live', async () => {
    const player = await openPage('');
    await typeName(player, 'Live one');
    await player.click('#play-live');
    await player.evaluate(() => { Module.hallGame = null; });
    await player.keyboard.down('Enter');
    const live = await liveRunNamed('Live one');
    await player.keyboard.up('Enter');
    const early = await openPage(`?live=${live.id}`);
    await player.keyboard.down('ArrowDown');
    await waitForPageOf(player, 'a few seconds played', () => Module._LiveFramesPlayed() > 120);
    const late = await openPage(`?live=${live.id}`);
    await player.keyboard.up('ArrowDown');
    await player.keyboard.down('KeyA');
    const run = await waitForPageOf(player, 'the live run kept', () => Module.hallRun);
    await player.keyboard.up('KeyA');
    const shown = await hallJson(`api/runs/${run.id}`);
    if (!shown.live || shown.score !== run.score)
        throw new Error(`the hall keeps ${JSON.stringify(shown)}`);
    const bytes = Buffer.from(await (await fetch(new URL(`api/runs/${run.id}.rjr`, address))).arrayBuffer());
    const desktop = desktopVerify(gameFolder, workFolder, bytes);
    if (desktop.best !== run.score)
        throw new Error(`the hall proved ${run.score}; the desktop: ${desktop.line}`);
    // The kept run watched to its end: the screen every watcher must end on.
    const kept = await openPage(`?watch=${run.id}`);
    await waitForPageOf(kept, 'the kept run\'s end', () => Module.replayEnd);
    const endScreen = await canvasHash(kept);
    for (const [who, watcher] of [['a watcher from the start', early], ['a late watcher', late]]) {
        const end = await waitForPageOf(watcher, `${who}'s end`, () => Module.replayEnd);
        if (end.score !== run.score || await canvasHash(watcher) !== endScreen)
            throw new Error(`${who} ended on ${JSON.stringify(end)}, another screen than the run's`);
        await watcher.close();
    }
    for (const opened of [player, kept])
        await opened.close();
    console.log(`live run ${live.id} kept as run ${run.id}, best game ${run.score}; the desktop: ${desktop.line}`);
});

await check('a player who leaves mid-game abandons the run, and its watcher is told', async () => {
    const player = await openPage('');
    await typeName(player, 'Quitter');
    await player.click('#play-live');
    await player.keyboard.down('Enter');
    const live = await liveRunNamed('Quitter');
    await player.keyboard.up('Enter');
    const watcher = await openPage(`?live=${live.id}`);
    await waitForPageOf(watcher, 'the run watched', () => Module.watchedLive);
    await player.close();
    await waitForPageOf(watcher, 'the watcher told', () => Module.liveEnded && Module.liveEnded.state === 'abandoned');
    const state = await hallJson(`api/live/${live.id}`);
    const table = await hallJson('api/tables/all');
    if (state.state !== 'abandoned' || table.runs.some((run) => run.name === 'Quitter'))
        throw new Error(`the hall says ${JSON.stringify(state)}; its table ${JSON.stringify(table.runs)}`);
    await watcher.close();
});

await check('two pages race on one seed, each drawing the other\'s ghost, both ranked', async () => {
    const made = await fetch(new URL('api/live/rooms?seconds=8', address), { method: 'POST' });
    const room = await made.json();
    const racers = [];
    for (const name of ['Racer one', 'Racer two']) {
        const racer = await openPage(`?race=${room.room}`);
        await typeName(racer, name);
        racers.push(racer);
    }
    for (const racer of racers)
        await waitForPageOf(racer, 'the race on', (seed) => (Module._HallSessionSeed() >>> 0) === seed &&
                            Module._LiveFramesPlayed() > 0, room.seed >>> 0);
    // Each racer its own keys: two runs, not one run twice.
    const keys = [['KeyQ'], ['KeyZ', 'ArrowLeft']];
    for (let i = 0; i < racers.length; ++i)
        for (const key of keys[i])
            await racers[i].keyboard.down(key);
    // Each page draws the other's player where it is, frame after frame.
    for (const racer of racers)
        await waitForPageOf(racer, 'the other racer\'s ghost drawn', () => Module.racers &&
                            Object.values(Module.racers).some((other) => other.drawn > 30));
    for (let i = 0; i < racers.length; ++i) {
        for (const key of keys[i])
            await racers[i].keyboard.up(key);
        await racers[i].keyboard.down('KeyA');
    }
    for (const racer of racers) {
        const results = await waitForPageOf(racer, 'the race\'s results', () => Module.raceResults);
        if (results.length !== 2 || !results.every((line) => /best game \d+/.test(line)))
            throw new Error(`the race's results: ${JSON.stringify(results)}; the racers' runs: ` +
                            JSON.stringify(await Promise.all(racers.map((each) => each.evaluate(() => Module.hallRun || Module.raceRun)))));
        await racer.close();
    }
    const table = (await hallJson('api/tables/all')).runs.map((run) => run.name);
    if (!table.includes('Racer one') || !table.includes('Racer two'))
        throw new Error(`the table holds ${JSON.stringify(table)}`);
});

await check('Race makes a room and puts its link in the address to share', async () => {
    const racer = await openPage('');
    await typeName(racer, 'Host');
    await racer.click('#race');
    const link = await waitForPageOf(racer, 'the race\'s link', () => new URLSearchParams(location.search).get('race'));
    const room = await hallJson(`api/live/rooms/${link}`);
    if (room.room !== link || !(room.startsIn > 0))
        throw new Error(`the room: ${JSON.stringify(room)}`);
    await racer.close();
});

await check('served by anything else, the page shows no hall', async () => {
    page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => (request.url().includes('/api/today')
        ? request.respond({ status: 404, body: '' }) : request.continue()));
    await page.goto(`${address}play/`);
    await waitForPage('the game', () => window.Module && Module.running);
    if (!await page.evaluate(() => document.getElementById('hall').hidden))
        throw new Error('the hall\'s controls show');
    await page.close();
});

await finish(failures === 0 ? 0 : 1);
