// The hall of fame behind nginx as dist/nginx/rockjaw-hall.conf sets it up,
// all real: a throwaway certificate, nginx run as this test's own process on
// free loopback ports with the site file itself (its ports, certificate,
// upstream and client timeouts rendered for the test), and a hall with
// --trust-proxy and --web behind it. Through the proxy, over TLS: in
// headless Chromium, a first visit to the game over HTTP/2 within its byte
// budget, and a game played, submitted and its run downloaded; from clients
// on other loopback addresses, the limits counting each client's address
// whatever X-Forwarded-For it sends, a slow client cut by the proxy, and the
// longest replay as the body's cap. Every wait is for a state, with a
// generous deadline.
// Arguments: the browser build's folder, rockjaw-hall, the desktop game
// folder (its rockjaw verifies the run), a folder to work in, the site file.

import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import tls from 'node:tls';
import puppeteer from 'puppeteer-core';
import {
    desktopVerify, freshProfile, kChromium, kChromiumArgs, kDeadlineMs, playHallGame,
    playHallGameToItsEnd, runCheck, submitHallRun, waitForPage,
} from './page_tools.mjs';

const [webFolder, hallProgram, gameFolder, workFolder, siteFile] = process.argv.slice(2).map((arg) => path.resolve(arg));
const kSeed = 20261213;
// As through play-web.sh, which serves the same compressed copies.
const kFirstVisitBudget = 770 * 1000; // bytes
// The hall's requests a minute from one address: above what the browser
// here makes in a minute.
const kHallRequestsAMinute = 50;
// The proxy's client timeouts as rendered here; a slow client must be cut
// well within the deadline after them.
const kClientSeconds = 2;
const kCutDeadlineMs = 4 * kClientSeconds * 1000;
const kLongestReplay = 25 + 216000 + 4; // bytes

const work = fs.mkdtempSync(path.join(workFolder, 'proxy-'));
// nginx's workers (nobody, when the test runs as root) write its temporary
// files here.
fs.chmodSync(work, 0o755);
let hall = null;
let nginx = null;
let browser = null;
let profile = null;
let failures = 0;

async function finish(code) {
    await browser?.close().catch(() => {});
    nginx?.kill('SIGTERM');
    hall?.kill('SIGTERM');
    if (profile)
        fs.rmSync(profile, { recursive: true, force: true });
    if (code === 0)
        fs.rmSync(work, { recursive: true, force: true });
    else
        console.log(`the proxy's files and logs are left in ${work}`);
    process.exit(code);
}

async function check(name, body) {
    if (!await runCheck(name, body))
        ++failures;
}

async function until(what, test) {
    const deadline = Date.now() + kDeadlineMs;
    for (;;) {
        const seen = await test();
        if (seen)
            return seen;
        if (Date.now() > deadline)
            throw new Error(`${what}: not seen within ${kDeadlineMs / 1000} s`);
        await new Promise((tick) => setTimeout(tick, 50));
    }
}

async function freePort() {
    const server = net.createServer().listen(0, '127.0.0.1');
    await new Promise((listening) => server.on('listening', listening));
    const { port } = server.address();
    await new Promise((closed) => server.close(closed));
    return port;
}

// A self-signed certificate for the loopback's addresses, and its key's
// SPKI digest, which Chromium is told to take.
function makeCertificate() {
    const certificate = path.join(work, 'certificate.pem'), key = path.join(work, 'key.pem');
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
                             '-keyout', key, '-out', certificate, '-days', '2', '-subj', '/CN=127.0.0.1',
                             '-addext', 'subjectAltName=IP:127.0.0.1,IP:::1'], { stdio: 'ignore' });
    const pem = fs.readFileSync(certificate);
    const spki = new crypto.X509Certificate(pem).publicKey.export({ type: 'spki', format: 'der' });
    return { certificate, key, pem, spki: crypto.createHash('sha256').update(spki).digest('base64') };
}

async function startHall() {
    const data = fs.mkdtempSync(path.join(work, 'data-'));
    hall = spawn(hallProgram, ['--port', '0', '--data', data, '--web', webFolder, '--trust-proxy',
                               '--requests-a-minute', String(kHallRequestsAMinute)],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((found, failed) => {
        let said = '';
        hall.stdout.on('data', (bytes) => {
            said += bytes;
            const serving = /serving http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
            if (serving)
                found(Number(serving[1]));
        });
        hall.on('exit', (code) => failed(new Error(`the hall ended (${code}) before serving: ${said}`)));
    });
}

// The site as shipped, with each of these lines (each there once) made the
// test's own.
function renderSite(ports, certificate) {
    let site = fs.readFileSync(siteFile, 'utf8');
    const rendering = [
        ['listen 443 ssl http2;', `listen 127.0.0.1:${ports.tls} ssl http2;`],
        ['listen [::]:443 ssl http2;', `listen [::1]:${ports.tls} ssl http2;`],
        ['listen 80;', `listen 127.0.0.1:${ports.plain};`],
        ['listen [::]:80;', `listen [::1]:${ports.plain};`],
        ['server 127.0.0.1:8080;', `server 127.0.0.1:${ports.hall};`],
        ['ssl_certificate /etc/ssl/certs/ssl-cert-snakeoil.pem;', `ssl_certificate ${certificate.certificate};`],
        ['ssl_certificate_key /etc/ssl/private/ssl-cert-snakeoil.key;', `ssl_certificate_key ${certificate.key};`],
        [/client_header_timeout \d+s;/, `client_header_timeout ${kClientSeconds}s;`],
        [/client_body_timeout \d+s;/, `client_body_timeout ${kClientSeconds}s;`],
    ];
    for (const [shipped, rendered] of rendering) {
        const found = site.split(shipped).length - 1;
        if (found !== 1)
            throw new Error(`${siteFile} holds ${found} of "${shipped}", not one`);
        site = site.replace(shipped, rendered);
    }
    return site;
}

// nginx with the site, around it what Debian's /etc/nginx/nginx.conf sets
// (gzip on among it), its logs and temporary files here; each request's
// client, line, status and body bytes logged.
async function startNginx(site) {
    const temporary = path.join(work, 'temporary');
    fs.mkdirSync(temporary);
    fs.writeFileSync(path.join(work, 'site.conf'), site);
    fs.writeFileSync(path.join(work, 'nginx.conf'), `pid ${work}/nginx.pid;
error_log ${work}/error.log notice;
worker_processes 1;
events { worker_connections 512; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    sendfile on;
    tcp_nopush on;
    gzip on;
    log_format bytes '$remote_addr "$request" $status $body_bytes_sent';
    access_log ${work}/access.log bytes;
    client_body_temp_path ${temporary}/body;
    proxy_temp_path ${temporary}/proxy;
    fastcgi_temp_path ${temporary}/fastcgi;
    uwsgi_temp_path ${temporary}/uwsgi;
    scgi_temp_path ${temporary}/scgi;
    include ${work}/site.conf;
}
`);
    let said = '';
    nginx = spawn('nginx', ['-p', work, '-c', path.join(work, 'nginx.conf'), '-g', 'daemon off;'],
                  { stdio: ['ignore', 'inherit', 'pipe'] });
    nginx.stderr.on('data', (bytes) => { said += bytes; });
    let ended = null;
    nginx.on('exit', (code) => { ended = `nginx ended (${code}): ${said}`; });
    await until('nginx taking connections', () => new Promise((taken) => {
        if (ended)
            throw new Error(ended);
        const probe = net.connect(ports.tls, '127.0.0.1', () => { probe.destroy(); taken(true); });
        probe.on('error', () => taken(false));
    }));
}

// A request through the proxy from a loopback address of its own, on a new
// connection; its status, type and body.
function ask(from, route, { method = 'GET', headers = {}, body = null } = {}) {
    return new Promise((answered, failed) => {
        const request = https.request({
            host: '127.0.0.1', port: ports.tls, path: route, method, headers, localAddress: from,
            ca: certificate.pem, agent: false,
        }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => answered({
                status: response.statusCode, type: response.headers['content-type'] ?? '',
                body: Buffer.concat(chunks),
            }));
        });
        request.on('error', failed);
        request.setTimeout(kDeadlineMs, () => request.destroy(new Error(`${method} ${route}: no answer`)));
        request.end(body);
    });
}

// Who refused: the hall answers JSON, nginx its own page.
const refuser = (answer) => (answer.type.startsWith('application/json') ? 'the hall' : 'the proxy');

// Each access-log line since `from` (a count of lines): client, path, status, bytes.
function logged(from) {
    const lines = fs.readFileSync(path.join(work, 'access.log'), 'utf8').trim().split('\n').slice(from);
    return lines.filter((line) => line).map((line) => {
        const [, client, route, status, bytes] = /^(\S+) "\S+ (\S+) [^"]*" (\d+) (\d+)$/.exec(line);
        return { client, route, status: Number(status), bytes: Number(bytes) };
    });
}
const logLength = () => logged(0).length;

// Whatever stops the set-up stops what it started.
process.on('uncaughtException', (fault) => {
    console.log(`FAILED: the set-up: ${fault.message}`);
    finish(1);
});
const certificate = makeCertificate();
const ports = { hall: await startHall(), tls: await freePort(), plain: await freePort() };
await startNginx(renderSite(ports, certificate));
const address = `https://127.0.0.1:${ports.tls}/`;
profile = freshProfile(workFolder);
browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args: [...kChromiumArgs, `--ignore-certificate-errors-spki-list=${certificate.spki}`],
});

async function openGame(context, query, base = address) {
    const page = await context.newPage();
    page.on('pageerror', (fault) => console.log(`page error: ${fault.message}`));
    await page.setViewport({ width: 720, height: 600 });
    await page.goto(`${base}play/${query}`);
    await waitForPage(page, work, 'the game served through the proxy, its hall controls shown',
                      () => window.Module && Module.running && !document.getElementById('hall').hidden);
    return page;
}

await check('a first visit through the proxy, over TLS and HTTP/2, within the budget', async () => {
    const first = logLength();
    const context = await browser.createBrowserContext();
    const page = await openGame(context, `?seed=${kSeed}`);
    await waitForPage(page, work, 'the game kept for offline', () => navigator.serviceWorker.getRegistration()
        .then((kept) => kept && kept.active && kept.active.state === 'activated'));
    const protocol = await page.evaluate(() => performance.getEntriesByType('navigation')[0].nextHopProtocol);
    await context.close();
    const visit = logged(first);
    const bytes = visit.reduce((sum, request) => sum + request.bytes, 0);
    console.log(`the first visit through the proxy transferred ${bytes} bytes in ${visit.length} responses ` +
                `over ${protocol}: ` + visit.map((request) => `${request.route} ${request.status} ${request.bytes}`)
        .join(', '));
    if (protocol !== 'h2')
        throw new Error(`the page came over ${protocol}, not HTTP/2`);
    if (bytes > kFirstVisitBudget)
        throw new Error(`the first visit transferred ${bytes} bytes, more than ${kFirstVisitBudget}`);
    // As the hall sent it: nginx compresses nothing again.
    const program = visit.find((request) => request.route === '/play/rockjaw.wasm');
    const brotli = fs.statSync(path.join(webFolder, 'rockjaw.wasm.br')).size;
    if (!program || program.bytes !== brotli)
        throw new Error(`rockjaw.wasm came as ${program?.bytes} bytes, not its Brotli copy's ${brotli}`);
});

await check('a game played and submitted through the proxy, its run downloaded and proved as the desktop plays it', async () => {
    const context = await browser.createBrowserContext();
    const page = await openGame(context, `?seed=${kSeed}`);
    const best = await playHallGame(page, work);
    const run = await submitHallRun(page, work, 'Behind the proxy');
    if (run.score !== best || !(run.rank >= 1))
        throw new Error(`the page counted ${best}; the hall answered ${JSON.stringify(run)}`);
    await context.close();
    const download = await ask('127.0.0.1', `/api/runs/${run.id}.rjr`);
    const desktop = desktopVerify(gameFolder, work, download.body);
    if (download.status !== 200 || desktop.best !== run.score)
        throw new Error(`the run downloaded (${download.status}) plays ${desktop.line}; the hall proved ${run.score}`);
});

// From ::1, an address of its own to the limits: the checks before spent
// much of 127.0.0.1's minute.
const kLiveAddress = `https://[::1]:${ports.tls}/`;

await check('a game played live through the proxy, and watched through it from its start', async () => {
    const context = await browser.createBrowserContext();
    const player = await openGame(context, '', kLiveAddress);
    await player.click('#hall-name', { clickCount: 3 });
    await player.keyboard.type('Live behind');
    await player.click('#play-live');
    await playHallGameToItsEnd(player, work, ['ArrowLeft']);
    const run = await waitForPage(player, work, 'the live run kept', () => Module.hallRun);
    const watchAt = await player.evaluate(() => Module.hallGame.watchAt);
    await player.close();
    // The address the player was given to share; an ended run is still
    // watched from its start for a while, over its own WebSocket.
    const query = /\?live=\d+$/.exec(watchAt || '');
    if (!watchAt || !watchAt.startsWith(`${kLiveAddress}play/`) || !query)
        throw new Error(`the player was given ${watchAt} to share`);
    const list = await ask('127.0.0.9', '/api/live');
    if (list.status !== 200 || !Array.isArray(JSON.parse(list.body).runs))
        throw new Error(`the list of live runs answered ${list.status}: ${list.body}`);
    const watcher = await openGame(context, query[0], kLiveAddress);
    const end = await waitForPage(watcher, work, 'the watched run\'s end', () => Module.replayEnd);
    if (end.score !== run.score)
        throw new Error(`the watcher ended on ${JSON.stringify(end)}; the hall kept ${JSON.stringify(run)}`);
    await context.close();
});

// The client over a limit gets 429 from the limiter named; another client
// is answered. The hall's limit is counted by X-Forwarded-For, which the
// proxy must set to the client's own address whatever the client sent.
const kOverLimits = [
    { limiter: 'the hall', over: '127.0.0.2', other: '127.0.0.3', route: '/api/today',
      requests: kHallRequestsAMinute + 1, together: false },
    { limiter: 'the hall', over: '127.0.0.4', other: '127.0.0.5', route: '/api/today',
      requests: kHallRequestsAMinute + 1, together: false,
      claims: (i) => [`192.0.2.${i % 250 + 1}`, `198.51.100.${i % 250 + 1}`] },
    // /healthz is not among the hall's limits: the proxy's alone.
    { limiter: 'the proxy', over: '127.0.0.6', other: '127.0.0.7', route: '/healthz', requests: 100,
      together: true },
];

await check('the limits count each client\'s address, whatever X-Forwarded-For it sends', async () => {
    for (const { limiter, over, other, route, requests, together, claims } of kOverLimits) {
        const send = (i) => ask(over, route, { headers: claims ? { 'X-Forwarded-For': claims(i) } : {} });
        let answers = [];
        if (together)
            answers = await Promise.all(Array.from({ length: requests }, (_, i) => send(i)));
        else
            for (let i = 0; i < requests; ++i)
                answers.push(await send(i));
        const refused = answers.filter((answer) => answer.status === 429);
        const what = `${requests} requests of ${route} from ${over}${claims ? ', each naming others' : ''}`;
        if (!refused.some((answer) => refuser(answer) === limiter))
            throw new Error(`${what}: ${refused.length} refused 429, none by ${limiter}`);
        const another = await ask(other, route);
        if (another.status !== 200)
            throw new Error(`after ${what}, ${other} got ${another.status} (by ${refuser(another)})`);
    }
});

// A connection that sends part of a request, then nothing.
const kSlowClients = [
    { part: 'its head', bytes: 'GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n' },
    { part: 'its body', bytes: 'POST /api/runs?name=Slow HTTP/1.1\r\nHost: 127.0.0.1\r\n' +
                               'Content-Length: 1000\r\n\r\n0123456789' },
];

await check('a slow client is cut by the proxy', async () => {
    for (const { part, bytes } of kSlowClients) {
        const connection = tls.connect({ host: '127.0.0.1', port: ports.tls, localAddress: '127.0.0.8',
                                         ca: certificate.pem, ALPNProtocols: ['http/1.1'] });
        await new Promise((secure, failed) => {
            connection.on('secureConnect', secure);
            connection.on('error', failed);
        });
        connection.write(bytes);
        connection.resume();
        const cut = await new Promise((closed) => {
            const deadline = setTimeout(() => closed(false), kCutDeadlineMs);
            connection.on('close', () => {
                clearTimeout(deadline);
                closed(true);
            });
        });
        connection.destroy();
        if (!cut)
            throw new Error(`a client sending only part of ${part} was still connected ` +
                            `${kCutDeadlineMs / 1000} s later (the proxy's timeout is ${kClientSeconds} s)`);
    }
});

// Bodies at the cap and past it: the longest replay reaches the hall (which
// reads no run in zeros), one byte more is refused by the proxy.
const kBodies = [
    { bytes: kLongestReplay, status: 400, by: 'the hall' },
    { bytes: kLongestReplay + 1, status: 413, by: 'the proxy' },
];

await check('the body\'s cap is the longest replay', async () => {
    for (const { bytes, status, by } of kBodies) {
        const answer = await ask('127.0.0.9', '/api/runs?name=Capped',
                                 { method: 'POST', body: Buffer.alloc(bytes) });
        if (answer.status !== status || refuser(answer) !== by)
            throw new Error(`a body of ${bytes} bytes: ${answer.status} by ${refuser(answer)}, ` +
                            `not ${status} by ${by}`);
    }
});

await finish(failures === 0 ? 0 : 1);
