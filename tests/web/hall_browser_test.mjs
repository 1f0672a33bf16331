// The browser build served by a real hall of fame, in headless Chromium: a
// game played in the page and submitted, found on the hall's page and proved
// to the score the desktop's --verify gives its replay; Watch plays it in the
// page to that score; today's challenge deals the day's seed and its run
// lands in today's table. Every wait is for a state, with a generous deadline.
// Arguments: the browser build's folder, rockjaw-hall, the desktop game
// folder (its rockjaw verifies the run), a folder to work and leave failure
// pictures in.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
    desktopVerify, freshProfile, kChromium, kChromiumArgs, kDeadlineMs, playHallGame, runCheck, submitHallRun,
} from './page_tools.mjs';

const [webFolder, hallProgram, gameFolder, workFolder] = process.argv.slice(2);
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
    await playAGame();
    const run = await submitAs('Challenger');
    if (run.table !== 'today' || run.rank !== 1)
        throw new Error(`the hall answered ${JSON.stringify(run)}`);
    const table = await hallJson('api/tables/today');
    if (table.runs.length !== 1 || table.runs[0].id !== run.id || table.table !== today.date)
        throw new Error(`today's table: ${JSON.stringify(table)}`);
    await page.close();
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
