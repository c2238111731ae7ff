// The program among the desktops people run: one copy per session, a way
// back without a tray, a start without a home folder, and what a window
// manager and its compositor make of the widget. The same cases run with no
// manager, so each also says what a bare X server does.
import { execFileSync, spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { assert, assertEqual, invoke, launch, quit, switchToLabel, test, waitFor } from './harness.mjs';
import { clickInPage, openFromWidget, readJsonFile, resetData, startNotifications } from './lib-desktop.mjs';
import {
  GEAR, clickOn, focusedWindowId, mappedWindowIds, resizePassesDone, screenPixel, waitForGeometry, widgetWindow, withWidget, xdotool,
} from './lib-widget.mjs';

const WM = process.env.VELMORANE_E2E_WM || 'none';
const composited = WM !== 'none';

/** Starts the program as a user would (no automation); {status, stderr} once it ends, or null after `ms`. */
function startAgain(ms) {
  return new Promise((resolve) => {
    const child = spawn(process.env.VELMORANE_BIN, [], { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      resolve(null);
    }, ms);
    child.on('exit', (status) => {
      clearTimeout(timer);
      resolve({ status, stderr });
    });
  });
}

async function storeOp(browser, op, args) {
  const answer = await invoke(browser, `store.${op}`, args);
  assert(answer.ok, `store.${op}: ${answer.message}`);
  return answer.value;
}

/** Adds a task to tasks.json and sets one settings member, both saved at once. */
async function change(browser, taskId, settings) {
  const tasksStore = await storeOp(browser, 'load', { path: 'tasks.json', autoSave: 200 });
  const [tasks] = await storeOp(browser, 'get', { rid: tasksStore, key: 'tasks' });
  const task = {
    id: taskId, title: taskId, endDate: '2030-01-01', completed: false, completedAt: null,
    createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0,
  };
  await storeOp(browser, 'set', { rid: tasksStore, key: 'tasks', value: [...(tasks || []), task] });
  await storeOp(browser, 'save', { rid: tasksStore });
  const settingsStore = await storeOp(browser, 'load', { path: 'settings.json', autoSave: 200 });
  const [record] = await storeOp(browser, 'get', { rid: settingsStore, key: 'settings' });
  await storeOp(browser, 'set', { rid: settingsStore, key: 'settings', value: { ...(record || {}), ...settings } });
  await storeOp(browser, 'save', { rid: settingsStore });
}

test('a second start shows the hidden widget of the running copy and ends with status 0; no change is lost', async () => {
  resetData();
  const browser = await launch({ args: ['--single-instance'] });
  try {
    await change(browser, 'before', { layout: 'horizontal' });
    const widgetId = (await waitFor(null, () => widgetWindow(), 'no widget on screen')).id;
    assertEqual(await invoke(browser, 'app.platform'), { ok: true, value: { os: 'linux', textScale: 1, trayIcon: false } },
      'no tray on the test display');
    await clickInPage(browser, '.widget__icon-btn[aria-label="Minimise to system tray"]');
    await waitFor(null, () => widgetWindow() === null, 'the widget did not hide');

    const started = Date.now();
    const second = await startAgain(10000);
    assert(second, 'the second start did not end within 10 s');
    assertEqual(second.status, 0, `status of the second start (stderr: ${second.stderr})`);
    console.log(`     the second start ended after ${Date.now() - started} ms`);
    const shown = await waitFor(null, () => widgetWindow(), 'the widget was not shown again');
    assertEqual(shown.id, widgetId, 'the same widget window');
    assertEqual(mappedWindowIds('Velmorane'), [widgetId], 'widget windows on screen');
    assertEqual((await invoke(browser, 'window.get_all_windows')).value, ['main'], 'windows of the running copy');

    await change(browser, 'after', { timeFormat: '24' });
    await waitFor(null, () => readJsonFile('tasks.json').tasks.length === 2, 'tasks.json lost a task');
    assertEqual(readJsonFile('tasks.json').tasks.map((t) => t.id), ['before', 'after'], 'stored tasks');
    const stored = readJsonFile('settings.json').settings;
    assertEqual([stored.layout, stored.timeFormat], ['horizontal', '24'], 'stored settings');
  } finally {
    await quit(browser);
    resetData();
  }
});

test('hidden with no tray, the widget tells the way back once, through the notification service', async () => {
  resetData();
  const notices = await startNotifications();
  const browser = await launch();
  try {
    await waitFor(null, () => widgetWindow(), 'no widget on screen');
    for (let round = 0; round < 2; round += 1) {
      await clickInPage(browser, '.widget__icon-btn[aria-label="Minimise to system tray"]');
      await waitFor(null, () => widgetWindow() === null, 'the widget did not hide');
      assertEqual((await invoke(browser, 'window.show', { label: 'main' })).ok, true, 'window.show');
      await waitFor(null, () => widgetWindow(), 'the widget did not come back');
    }
    const notice = await notices.next('notify');
    assertEqual([notice.app, notice.summary, notice.actions], ['Velmorane', 'Velmorane is still running', []],
      'the notice');
    assert(/Start Velmorane again/.test(notice.body), `the notice says how: ${notice.body}`);
    await sleep(500);
    assertEqual(notices.events.filter((e) => e.event === 'notify').length, 1, 'notices sent');
  } finally {
    await quit(browser);
    await notices.stop();
    resetData();
  }
});

test('without HOME and XDG_CONFIG_HOME the widget starts and the store saves', async () => {
  resetData();
  const browser = await launch({ wrapper: ['/usr/bin/env', '-u', 'HOME', '-u', 'XDG_CONFIG_HOME'] });
  try {
    await waitFor(null, () => widgetWindow(), 'no widget on screen');
    // The home folder then comes from the password database; launch at login
    // answers either way (an error only where no home folder is known).
    const answer = await invoke(browser, 'autostart.is_enabled');
    assert(answer.ok || answer.message, 'autostart.is_enabled gave no answer');
    const store = await storeOp(browser, 'load', { path: 'settings.json', autoSave: 0 });
    await storeOp(browser, 'set', { rid: store, key: 'probe', value: 1 });
    await storeOp(browser, 'save', { rid: store });
    assertEqual(readJsonFile('settings.json').probe, 1, 'the store still saves');
  } finally {
    await quit(browser);
    resetData();
  }
});

/** Client windows bottom to top, as the manager lists them. */
function clientStacking() {
  const text = execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], { encoding: 'utf8' });
  return [...text.matchAll(/0x[0-9a-f]+/g)].map((m) => Number(m[0]));
}

/** A screen pixel once it has stopped changing (a compositor paints a little later). */
async function steadyPixel(x, y) {
  let last = screenPixel(x, y);
  for (let i = 0; i < 20; i += 1) {
    await sleep(400);
    const now = screenPixel(x, y);
    if (now === last) return now;
    last = now;
  }
  return last;
}

async function toggleByScript(browser) {
  await browser.execute(() => document.querySelector('.widget__date').click());
}

test('opening and closing the calendar in quick succession ends where a slow open and close would', async () => {
  await withWidget({}, async (browser) => {
    await resizePassesDone();
    const answer = await invoke(browser, 'window.set_position', { x: 40, y: 500 });
    assert(answer.ok, `set_position: ${answer.message}`);
    // Answered only once the window is there: the next read sees it.
    assertEqual((await invoke(browser, 'window.outer_position')).value, { x: 40, y: 500 }, 'position read after the move');
    const closed = { x: 40, y: 500, width: 220, height: 86 };
    const open = { x: 40, y: 180, width: 248, height: 406 };
    for (const round of [1, 2]) {
      await toggleByScript(browser);
      await toggleByScript(browser);
      await waitForGeometry(browser, closed, `open-then-close, round ${round}`);
      await sleep(700);
      await waitForGeometry(browser, closed, `open-then-close, round ${round}, a moment later`);
    }
    await toggleByScript(browser);
    await waitForGeometry(browser, open, 'opened');
    await toggleByScript(browser);
    await toggleByScript(browser);
    await waitForGeometry(browser, open, 'close-then-open');
    await sleep(700);
    await waitForGeometry(browser, open, 'close-then-open, a moment later');
  });
});

test('the widget stays above the focused settings window, and its rounded corners show what lies behind with a compositor', async () => {
  await withWidget({}, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await resizePassesDone();
    await clickOn(browser, GEAR);
    const [settingsId] = await waitFor(browser, () => {
      const ids = mappedWindowIds('Velmorane Settings');
      return ids.length > 0 && ids;
    }, 'no settings window');
    await waitFor(null, () => focusedWindowId() === settingsId, 'the new settings window did not get the focus');
    await switchToLabel(browser, 'settings');
    const settings = await invoke(browser, 'window.outer_position');
    await switchToLabel(browser, 'main');
    // A point well inside the settings window, below its title and tabs.
    const spot = { x: settings.value.x + 300, y: settings.value.y + 400 };
    const behind = await steadyPixel(spot.x, spot.y);
    assert(await invoke(browser, 'window.set_position', spot).then((a) => a.ok), 'moving the widget');
    await waitForGeometry(browser, { x: spot.x, y: spot.y }, 'the widget over the settings window');
    const widgetId = widgetWindow().id;
    if (WM === 'none') {
      // Nothing keeps a window above without a manager: the later window lies on top.
      xdotool('windowraise', widgetId);
    } else {
      const stacking = clientStacking();
      assert(stacking.indexOf(Number(widgetId)) > stacking.indexOf(Number(settingsId)),
        `the widget is not above the settings window: ${stacking.join(' ')}`);
    }
    const corner = await steadyPixel(spot.x, spot.y);
    const middle = await steadyPixel(spot.x + 110, spot.y + 43);
    console.log(`     ${WM}: behind ${behind}, corner ${corner}, middle ${middle}`);
    assert(middle !== behind, 'the widget does not show over the settings window');
    if (composited) assertEqual(corner, behind, 'the corner shows the window behind');
    else assert(corner !== behind, 'without a compositor the corner is painted, not see-through');
    assert(focusedWindowId() === settingsId, 'the settings window lost the focus');
  });
});
