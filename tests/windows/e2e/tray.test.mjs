// The tray icon when the notification area refuses it, as Windows' does while
// the shell is still starting at log-on: the program runs on, offers the icon
// again until it is taken, and again when a new taskbar announces itself.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';

import { PAGE, build, start } from './double.mjs';

const REFUSALS = 2;

let tray;
let app;
const calls = [];
let changed = () => {};

async function until(what, found, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const hit = found();
    if (hit) return hit;
    if (Date.now() > deadline) throw new Error(`no ${what} within ${timeout} ms; the tray saw:\n${calls.map((c) => c.line).join('\n')}`);
    await new Promise((resolve) => { changed = resolve; setTimeout(resolve, 250); });
  }
}

before(async () => {
  tray = spawn('wine', [path.join(build, 'tests', 'fake-tray.exe'), String(REFUSALS)], { env: process.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: tray.stdout });
  let ready;
  const isReady = new Promise((resolve) => { ready = resolve; });
  lines.on('line', (line) => {
    if (line === 'ready') return ready();
    const [ms, what, answer] = line.split(' ');
    calls.push({ ms: Number(ms), what, answer, line });
    changed();
  });
  await isReady;
  app = await start();
});

after(async () => {
  await app?.kill();
  tray?.stdin.end();
});

test('a refused icon: the program runs on and offers it again until it is taken', async () => {
  const adds = () => calls.filter((c) => c.what === 'add');
  await until('accepted icon', () => adds().find((c) => c.answer === 'accepted'), 30000);
  assert.deepEqual(adds().map((c) => c.answer), [...Array(REFUSALS).fill('refused'), 'accepted']);
  // Offered again on a timer, not in a busy loop.
  const [first, second] = adds();
  assert.ok(second.ms - first.ms >= 2000, `${second.ms - first.ms} ms between offers`);
  assert.match(app.stderr, /refused the icon/);
  // The widget came up all the same.
  await app.waitFor((r) => r.report === 'response' && r.view === 1 && r.uri === PAGE, { what: "the widget's page", timeout: 30000 });
  assert.equal(app.child.exitCode, null);
});

test('a new taskbar gets the icon again', async () => {
  const announced = await until('taskbar-created', () => calls.find((c) => c.what === 'taskbar-created'));
  const again = await until('add after taskbar-created', () => calls.find((c) => c.what === 'add' && c.ms > announced.ms));
  // Well before the retry timer could have done it.
  assert.ok(again.ms - announced.ms < 2000, `${again.ms - announced.ms} ms after the announcement`);
  assert.equal(again.answer, 'accepted');
});

test("the core's tooltip reaches the icon there, line breaks and Devanagari intact", async () => {
  const tip = 'Velmorane\nपुस १८, २०८३\nTasks: 2 due today';
  const from = calls.length;
  assert.equal((await app.call(1, PAGE, 'tray.set_tooltip', { tooltip: tip })).ok, true);
  const shown = await until('tip', () => calls.slice(from).find((c) => c.what === 'tip'));
  assert.equal(shown.line.slice(shown.line.indexOf(' tip ') + 5), tip.replaceAll('\n', '\\n'));
  assert.equal(calls.slice(from).find((c) => c.what === 'modify')?.answer, 'accepted');
});
