// The page's own server (web/serve.py, what play-web.sh runs) serving a
// folder for a test: it sends each file compressed as the browser takes it,
// and logs every response's body bytes, so a test measures what a visit
// really transfers. It can be stopped (the network gone) and started again
// on the same port over another folder (a new build at the same address).

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import readline from 'node:readline';

const kAddressLine = /open (http:\/\/127\.0\.0\.1:(\d+)\/)/;
const kRequestLine = /"(GET|HEAD) (\S+) [^"]*" (\d+) (\d+)$/;

export class PageServer {
    constructor(program) {
        this.program = program;
        this.requests = []; // { path, status, bytes }, in order
        this.child = null;
    }

    // Serves the folder on the port (0: any free one); resolves to the address.
    async start(folder, port = 0) {
        this.child = spawn('python3', [this.program, folder, String(port)],
                           { stdio: ['ignore', 'pipe', 'pipe'] });
        const child = this.child;
        readline.createInterface({ input: child.stderr }).on('line', (line) => {
            const found = kRequestLine.exec(line);
            if (found)
                this.requests.push({ path: found[2], status: Number(found[3]), bytes: Number(found[4]) });
            else
                console.log(`server: ${line}`);
        });
        const address = await new Promise((done, fail) => {
            readline.createInterface({ input: child.stdout }).on('line', (line) => {
                const found = kAddressLine.exec(line);
                if (found)
                    done(found[1]);
            });
            child.on('exit', (code) => fail(new Error(`the page's server stopped (${code})`)));
        });
        this.address = address;
        this.port = Number(new URL(address).port);
        return address;
    }

    async stop() {
        if (!this.child || this.child.exitCode !== null)
            return;
        const child = this.child;
        const ended = new Promise((done) => child.on('exit', done));
        child.kill();
        await ended;
    }
}

// The folder served as a hall of fame would serve the game, by a stand-in of
// the test's own: /api/today gives `today`, so that the page shows the hall's
// row, and a run submitted finds the hall gone (the connection dropped, no
// answer at all). Resolves to { address, close }.
export async function serveWithStandInHall(folder, today) {
    const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                     '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
    const server = createServer((request, response) => {
        const url = new URL(request.url, 'http://stand-in');
        if (url.pathname === '/api/today') {
            response.writeHead(200, { 'Content-Type': 'application/json' });
            response.end(JSON.stringify(today));
            return;
        }
        if (url.pathname === '/api/runs') {
            request.socket.destroy();
            return;
        }
        const file = path.join(folder, path.normalize(url.pathname === '/' ? '/index.html' : url.pathname));
        fs.readFile(file, (fault, bytes) => {
            if (fault) {
                response.writeHead(404);
                response.end();
                return;
            }
            response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                                      'Cache-Control': 'no-cache' });
            response.end(bytes);
        });
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    return {
        address: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    };
}
