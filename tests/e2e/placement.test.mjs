// The widget's placement on the real binary, switched live from the settings
// window: above other windows, like a normal window, or on the desktop, as
// the window manager records it in _NET_WM_STATE. A window's state changes
// while it is shown go through the window manager, so the test runs one when
// the display has none. Screenshots of the whole screen land in
// $VELMORANE_E2E_SHOTS when it is set.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { assert, assertEqual, invoke, switchToLabel, test, waitFor, x11Window } from './harness.mjs';
import { openFromWidget, storedSettings, withProgram, withText } from './lib-windows.mjs';

function managed() {
  try {
    const root = execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' });
    const id = /window id # (0x[0-9a-f]+)/.exec(root);
    return id !== null && /=/.test(execFileSync('xprop', ['-id', id[1], '_NET_WM_NAME'], { encoding: 'utf8' }));
  } catch {
    return false;
  }
}

/** Runs `body` under the display's window manager, or under openbox for its length when there is none. */
async function withWindowManager(body) {
  if (managed()) return body();
  const manager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  try {
    const end = Date.now() + 20000;
    while (!managed()) {
      if (Date.now() > end || manager.exitCode !== null) throw new Error('openbox did not take the screen');
      await sleep(200);
    }
    return await body();
  } finally {
    manager.kill();
    await new Promise((resolve) => (manager.exitCode !== null ? resolve() : manager.once('exit', resolve)));
  }
}

function levels() {
  const window = x11Window('Velmorane');
  if (!window) return null;
  const state = /_NET_WM_STATE\(ATOM\) = (.*)/.exec(window.props);
  const atoms = state ? state[1] : '';
  return { above: /_NET_WM_STATE_ABOVE/.test(atoms), below: /_NET_WM_STATE_BELOW/.test(atoms) };
}

function screenShot(name) {
  const folder = process.env.VELMORANE_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(folder, `${name}.png`)]);
}

const choice = (text) => withText('label', 'settings__choice', text);

const STEPS = [
  { text: 'On the desktop', placement: 'desktop', levels: { above: false, below: true } },
  { text: 'Like a normal window', placement: 'normal', levels: { above: false, below: false } },
  { text: 'Above other windows', placement: 'above', levels: { above: true, below: false } },
  { text: 'On the desktop', placement: 'desktop', levels: { above: false, below: true } },
];

test('placement switched live from the settings window: desktop keeps the widget below, normal neither, above as before', async () => {
  await withWindowManager(() => withProgram({}, async (browser) => {
    const start = await waitFor(browser, () => levels(), 'no widget window');
    assertEqual(start, { above: true, below: false }, 'levels at the start');

    await openFromWidget(browser, 'settings');
    // The widget under the middle of the settings window, so that the shots show which is in front.
    await switchToLabel(browser, 'main');
    const moved = await invoke(browser, 'window.set_position', { x: 530, y: 300 });
    assert(moved.ok, `set_position: ${moved.message}`);
    await switchToLabel(browser, 'settings');
    await sleep(500);
    screenShot('placement-above-at-start');

    for (const step of STEPS) {
      await (await browser.$(choice(step.text))).click();
      await waitFor(browser, () => (storedSettings() || {}).placement === step.placement,
        `placement ${step.placement} was not stored`);
      await waitFor(browser, () => {
        const now = levels();
        return now && now.above === step.levels.above && now.below === step.levels.below;
      }, `"${step.text}": the widget is not at ${JSON.stringify(step.levels)}`);
      await sleep(500);
      screenShot(`placement-${step.placement}`);
    }
  }));
});
