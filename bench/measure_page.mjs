// What a frame of the page costs the browser's main thread, in headless
// Chromium: the page plays a recorded minute (tests/replays/one-minute.rjr)
// at 60 frames a second for ten seconds, at full speed and with the CPU
// slowed four times (the DevTools protocol's CPU throttling), while a trace
// records the main thread. It prints, for each speed: the median and 95th
// percentile of the repaint callback (the game's frames and the hand-over
// to the canvas), in time passed and in the thread's own time, the main thread's whole busy time a repaint, the
// repaints more than 25 ms late and the longest gap between two; then the
// same paused. Run by hand after ./scripts/build.sh web and
// ./scripts/build.sh test (for puppeteer-core in build/tests/web):
//
//     node bench/measure_page.mjs [build-web/publish [seconds]]

import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
const require = createRequire(path.join(root, 'build/tests/web/node_modules/'));
const puppeteer = require('puppeteer-core');
const { PageServer } = await import(path.join(root, 'tests/web/serve.mjs'));

const site = path.resolve(process.argv[2] || path.join(root, 'build-web/publish'));
const seconds = Number(process.argv[3] || 10);
const kFrameMs = 1000 / 60;
const kLateMs = 25;
const kSameRepaintUs = 500;

const server = new PageServer(path.join(root, 'web/serve.py'));
const address = await server.start(site);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rockjaw-bench-'));
const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const page = await browser.newPage();
await page.setViewport({ width: 1366, height: 768 });
const cdp = await page.createCDPSession();
await page.goto(address);
await page.waitForFunction(() => window.Module && Module.running, { timeout: 60000 });
const replay = fs.readFileSync(path.join(root, 'tests/replays/one-minute.rjr'));

function percentile(sorted, share) {
    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))] : 0;
}

async function trace(ms) {
    const events = [];
    cdp.on('Tracing.dataCollected', (data) => events.push(...data.value));
    const done = new Promise((finish) => cdp.once('Tracing.tracingComplete', finish));
    await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline',
                                      transferMode: 'ReportEvents' });
    await new Promise((tick) => setTimeout(tick, ms));
    await cdp.send('Tracing.end');
    await done;
    cdp.removeAllListeners('Tracing.dataCollected');
    const main = events.find((event) => event.name === 'thread_name' && event.args.name === 'CrRendererMain' &&
                             events.some((other) => other.tid === event.tid && other.name === 'FireAnimationFrame'));
    const onMain = events.filter((event) => main && event.tid === main.tid && event.ph === 'X');
    // The page's callbacks of one repaint run back to back (the game's frame
    // and the field's density check): they count as one.
    const callbacks = [];
    for (const event of onMain.filter((event) => event.name === 'FireAnimationFrame').sort((a, b) => a.ts - b.ts)) {
        const last = callbacks[callbacks.length - 1];
        if (last && event.ts <= last.ts + last.dur + kSameRepaintUs) {
            last.dur = event.ts + event.dur - last.ts;
            last.tdur = (last.tdur ?? 0) + (event.tdur ?? event.dur);
        } else {
            callbacks.push({ ts: event.ts, dur: event.dur, tdur: event.tdur ?? event.dur });
        }
    }
    const starts = callbacks.map((event) => event.ts / 1000);
    const gaps = starts.slice(1).map((start, i) => start - starts[i]);
    const busy = onMain.filter((event) => event.name === 'RunTask').reduce((sum, event) => sum + event.dur / 1000, 0);
    const durations = callbacks.map((event) => event.dur / 1000).sort((a, b) => a - b);
    // The thread's own time, which other work on the machine does not stretch.
    const cpu = callbacks.map((event) => event.tdur / 1000).sort((a, b) => a - b);
    return {
        repaints: callbacks.length,
        median: percentile(durations, 0.5),
        p95: percentile(durations, 0.95),
        cpuMedian: percentile(cpu, 0.5),
        cpuP95: percentile(cpu, 0.95),
        busyPerRepaint: callbacks.length ? busy / callbacks.length : busy,
        busyShare: busy / ms,
        late: gaps.filter((gap) => gap > kFrameMs + kLateMs).length,
        longestGap: gaps.length ? Math.max(...gaps) : 0,
    };
}

function report(what, figures) {
    console.log(`${what}: ${figures.repaints} repaint${figures.repaints === 1 ? '' : 's'}; callback median ${figures.median.toFixed(2)} ms, ` +
                `95% ${figures.p95.toFixed(2)} ms (its thread's own time: median ${figures.cpuMedian.toFixed(2)} ms, ` +
                `95% ${figures.cpuP95.toFixed(2)} ms); main thread ${figures.busyPerRepaint.toFixed(2)} ms a repaint ` +
                `(${(figures.busyShare * 100).toFixed(1)} % busy); ${figures.late} more than ${kLateMs} ms late, ` +
                `longest gap ${figures.longestGap.toFixed(1)} ms`);
}

for (const rate of [1, 4]) {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate((list) => Module.offerReplay('one-minute.rjr', new Uint8Array(list)), [...replay]);
    report(`playing, CPU ${rate}× slower`, await trace(seconds * 1000));
    // A live game, paused at once.
    await page.evaluate(() => Module.leaveReplay());
    await page.keyboard.down('Enter');
    await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));
    await page.keyboard.up('Enter');
    await page.keyboard.press('KeyP');
    report(`paused, CPU ${rate}× slower`, await trace(Math.min(seconds, 3) * 1000));
}

await browser.close();
await server.stop();
fs.rmSync(profile, { recursive: true, force: true });
