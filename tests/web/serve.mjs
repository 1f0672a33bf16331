// The page's own server (web/serve.py, what play-web.sh runs) serving a
// folder for a test: it sends each file compressed as the browser takes it,
// and logs every response's body bytes, so a test measures what a visit
// really transfers. It can be stopped (the network gone) and started again
// on the same port over another folder (a new build at the same address).

import { spawn } from 'node:child_process';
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
