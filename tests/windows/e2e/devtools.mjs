// Headless Chromium over its DevTools protocol, on a pipe (fds 3 and 4,
// messages ended by NUL): no port to find or to collide with.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const CHROMIUM = process.env.VELMORANE_CHROMIUM || '/usr/bin/chromium';

export class Browser {
  /** Starts Chromium with `args` beside the switches every run needs. */
  static async launch(args = []) {
    const profile = mkdtempSync(path.join(tmpdir(), 'velmorane-chromium-'));
    const switches = [
      '--headless=new',
      `--user-data-dir=${profile}`,
      '--remote-debugging-pipe',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // A window a page opens would not be relayed.
      '--block-new-web-contents',
      // Root in a container has no user namespace for the sandbox.
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      ...args,
      'about:blank',
    ];
    const env = { ...process.env };
    delete env.DISPLAY;
    const child = spawn(CHROMIUM, switches, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = '';
    this.serial = 0;
    this.pending = new Map();
    this.listeners = new Set();
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-8000); });
    // Not started at all (not installed, say): every call fails with why.
    child.on('error', (error) => {
      this.failure = error;
      for (const { reject } of this.pending.values()) reject(error);
      this.pending.clear();
    });
    this.exited = new Promise((resolve) => child.on('exit', (code) => {
      for (const { reject } of this.pending.values()) reject(new Error(`Chromium ended (${code}):\n${this.stderr}`));
      this.pending.clear();
      resolve(code);
    }));
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        this.receive(message);
      }
    });
    child.stdio[3].on('error', () => {});
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message.method, message.params, message.sessionId);
  }

  /** One protocol command; `session` for a page's own session. */
  send(method, params = {}, session) {
    const id = ++this.serial;
    const message = { id, method, params };
    if (session) message.sessionId = session;
    return new Promise((resolve, reject) => {
      if (this.failure) return reject(this.failure);
      if (this.child.exitCode !== null) return reject(new Error(`Chromium has ended:\n${this.stderr}`));
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  on(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async close() {
    if (this.child.exitCode === null && !this.failure) {
      this.send('Browser.close').catch(() => {});
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}
