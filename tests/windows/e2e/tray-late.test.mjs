// The tray icon that the shell takes after telling the program it refused it
// (its 4 s wait ran out at log-on): the program knows the icon is there, shows
// its notifications, stops offering it and removes it at quit.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';

import { PAGE, build, start } from './double.mjs';

let tray;
let app;
const calls = [];

const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, found, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const hit = found();
    if (hit) return hit;
    if (Date.now() > deadline) throw new Error(`no ${what} within ${timeout} ms; the tray saw:\n${calls.map((c) => c.line).join('\n')}`);
    await settle(200);
  }
}

before(async () => {
  tray = spawn('wine', [path.join(build, 'tests', 'fake-tray.exe'), '1', 'late'], { env: process.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: tray.stdout });
  let ready;
  const isReady = new Promise((resolve) => { ready = resolve; });
  lines.on('line', (line) => {
    if (line === 'ready') return ready();
    const [ms, what, answer] = line.split(' ');
    calls.push({ ms: Number(ms), what, answer, line });
  });
  await isReady;
  app = await start();
  await app.waitFor((r) => r.report === 'response' && r.view === 1 && r.uri === PAGE, { what: "the widget's page", timeout: 60000 });
});

after(async () => {
  await app?.kill();
  tray?.stdin.end();
});

test('an icon added late is known: no more offers, its notification shown, removed at quit', async () => {
  await until('the icon taken', () => calls.find((c) => c.what === 'modify' && c.answer === 'accepted'));
  // Longer than the retry timer: nothing is offered again.
  await settle(4000);
  assert.deepEqual(calls.filter((c) => c.what === 'add').map((c) => c.answer), ['refused']);

  const shown = await app.call(1, PAGE, 'notification.show', { title: '1 task due today', body: 'Pay rent' });
  assert.equal(shown.ok, true, shown.text);
  assert.match(shown.text, /JSON\.parse\("true"\)/);
  assert.ok(calls.some((c) => c.what === 'notice' && c.answer === 'accepted'), calls.map((c) => c.line).join('\n'));

  app.send({ do: 'post', view: 1, source: PAGE, message: JSON.stringify({ id: 'quit', op: 'quit_app', args: {} }) });
  assert.equal(await app.exited, 0, app.stderr);
  await until('the icon removed', () => calls.find((c) => c.what === 'delete' && c.answer === 'accepted'));
});
