// Runs the real velmorane.exe under Wine against the WebView2 double and
// speaks the double's protocol (tests/windows/webview2-double/README.md).
import { spawn, execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { Relay } from './relay.mjs';

const run = promisify(execFile);

export const build = process.env.VELMORANE_WINDOWS_BUILD;
if (!build) throw new Error('set VELMORANE_WINDOWS_BUILD to the Windows build folder');

export const ORIGIN = 'velmorane://localhost';
export const PAGE = `${ORIGIN}/index.html`;

// The shipped program with the double beside it, as the loader would sit.
let folder;
function programFolder() {
  if (folder) return folder;
  folder = mkdtempSync(path.join(tmpdir(), 'velmorane-win-'));
  copyFileSync(path.join(build, 'velmorane.exe'), path.join(folder, 'velmorane.exe'));
  copyFileSync(path.join(build, 'webview2-double', 'WebView2Loader.dll'), path.join(folder, 'WebView2Loader.dll'));
  return folder;
}

export async function wine(...args) {
  return run('wine', args, { env: process.env });
}

// Windows' display scaling as Wine reads it: 96 is 100 %, 144 is 150 %.
export async function setLogPixels(dpi) {
  await wine('reg', 'add', 'HKCU\\Control Panel\\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', String(dpi), '/f');
}

/**
 * Starts the program; resolves once the double has connected. With
 * `chromium`, its views are shown in headless Chromium (app.relay).
 */
export async function start(options = {}) {
  try {
    return await startOnce(options);
  } catch (error) {
    // Seen once in many runs: a start just after the last program ended
    // stopped at once, before the double was loaded and saying nothing;
    // the program itself says why whenever it gives up. Once more.
    if (!error.silentEarlyEnd) throw error;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    return startOnce(options);
  }
}

async function startOnce({ faults = [], version, chromium = false } = {}) {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const env = { ...process.env, VELMORANE_WEBVIEW2_DOUBLE: `127.0.0.1:${server.address().port}` };
  if (faults.length) env.VELMORANE_WEBVIEW2_DOUBLE_FAULTS = faults.join(',');
  if (version) env.VELMORANE_WEBVIEW2_DOUBLE_VERSION = version;
  if (chromium) env.VELMORANE_WEBVIEW2_DOUBLE_CHROMIUM = '1';
  const child = spawn('wine', [path.join(programFolder(), 'velmorane.exe')], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const app = new Program(child, server, env);
  if (chromium) app.relay = new Relay(app, chromium === true ? {} : chromium);
  await app.connected;
  return app;
}

class Program {
  constructor(child, server, env) {
    this.child = child;
    this.env = env;
    this.reports = [];
    this.stderr = '';
    this.waiters = new Set();
    this.listeners = new Set();
    child.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => child.on('exit', (code) => {
      server.close();
      this.notify();
      resolve(code);
    }));
    const started = Date.now();
    this.connected = new Promise((resolve, reject) => {
      // On close, not exit: by then all it wrote on stderr is here.
      child.on('close', (code) => {
        const error = new Error(`the program ended (${code}) before the double connected:\n${this.stderr}`);
        error.silentEarlyEnd = this.stderr === '' && Date.now() - started < 1000;
        reject(error);
      });
      server.once('connection', (socket) => {
        this.socket = socket;
        let buffer = '';
        socket.setEncoding('utf8');
        socket.on('data', (chunk) => {
          buffer += chunk;
          let nl;
          while ((nl = buffer.indexOf('\n')) >= 0) {
            const line = buffer.slice(0, nl);
            buffer = buffer.slice(nl + 1);
            if (!line) continue;
            const report = JSON.parse(line);
            this.reports.push(report);
            for (const listener of this.listeners) listener(report);
          }
          this.notify();
        });
        socket.on('error', () => {});
        resolve();
      });
    });
  }

  notify() { for (const w of [...this.waiters]) w(); }

  /** Calls `listener` with each report as it comes. */
  listen(listener) { this.listeners.add(listener); }

  send(command) { this.socket.write(`${JSON.stringify(command)}\n`); }

  /** The first report from index `from` on that satisfies `test`. */
  async waitFor(test, { from = 0, timeout = 20000, what = 'a report' } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const i = this.reports.findIndex((r, k) => k >= from && test(r));
      if (i >= 0) return { report: this.reports[i], index: i };
      if (this.child.exitCode !== null) throw new Error(`the program ended (${this.child.exitCode}) waiting for ${what}:\n${this.stderr}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no ${what} within ${timeout} ms; last reports:\n${this.tail()}`);
      await new Promise((resolve) => {
        const timer = setTimeout(done, left);
        function done() { clearTimeout(timer); resolve(); }
        this.waiters.add(done);
      }).finally(() => this.waiters.clear());
    }
  }

  tail() { return this.reports.slice(-8).map((r) => JSON.stringify(r).slice(0, 300)).join('\n'); }

  /** Sends `command` and waits for the first matching report after it. */
  async ask(command, test, what) {
    const from = this.reports.length;
    this.send(command);
    return (await this.waitFor(test, { from, what })).report;
  }

  async fetch(view, uri) {
    return this.ask({ do: 'fetch', view, uri }, (r) => r.report === 'response' && r.view === view && r.uri === uri, `a response for ${uri}`);
  }

  /** Posts a bridge call from `source` and returns the script that settles it, if one comes. */
  async call(view, source, op, args = {}, { expectAnswer = true } = {}) {
    const id = `e2e.${++serial}`;
    const from = this.reports.length;
    this.send({ do: 'post', view, source, message: JSON.stringify({ id, op, args }) });
    const test = (r) => r.report === 'script' && r.when === 'execute' && r.text.includes(`__settle(${JSON.stringify(id)},`);
    if (!expectAnswer) {
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return this.reports.slice(from).find(test);
    }
    const { report } = await this.waitFor(test, { from, what: `the answer to ${op}` });
    return { ok: report.text.includes(`__settle(${JSON.stringify(id)},true,`), text: report.text };
  }

  /** A second start of the program in the same session; resolves with its status and stderr. */
  async startAgain() {
    const second = spawn('wine', [path.join(programFolder(), 'velmorane.exe')], { env: this.env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    second.stderr.on('data', (d) => { stderr += d; });
    // One that waits on a question (no answer from the first) is a failure, not a hang.
    const timer = setTimeout(() => second.kill('SIGKILL'), 20000);
    const status = await new Promise((resolve) => second.on('exit', (code) => resolve(code ?? 'killed')));
    clearTimeout(timer);
    return { status, stderr };
  }

  async kill() {
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    await this.relay?.close();
  }
}

let serial = 0;

/** The visible windows titled as ours (the widget's, a message box's). */
export async function windowsTitledVelmorane() {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Velmorane$']);
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/** The message box of ours that appears, other than the windows in `except`. */
export async function messageBox({ except = [], timeout = 20000 } = {}) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const box = (await windowsTitledVelmorane()).find((id) => !except.includes(id));
    if (box) return box;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return null;
}

/** Asks the program to end as Windows' taskkill does (WM_CLOSE to its windows). */
export async function askToEnd() {
  try {
    await wine('taskkill', '/im', 'velmorane.exe');
  } catch { /* no window yet to ask */ }
}

export async function pressReturn(window) {
  await run('xdotool', ['key', '--window', window, 'Return']);
}

/** Every file Vite wrote, as [address path, bytes' sha256, length]. */
export function builtPages() {
  const root = path.join(build, 'ui-dist');
  const out = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const file = path.join(dir, name);
      if (statSync(file).isDirectory()) walk(file);
      else {
        const bytes = readFileSync(file);
        out.push([path.relative(root, file).split(path.sep).join('/'), createHash('sha256').update(bytes).digest('hex'), bytes.length]);
      }
    }
  };
  walk(root);
  return out;
}

export function dataFolder() {
  return path.join(process.env.WINEPREFIX, 'drive_c', 'users', process.env.USER || 'root', 'AppData', 'Roaming');
}

export { mkdirSync };
