// What every end-to-end test file uses: `test` (node:test with a timeout per
// test), `launch`, the one way to start the program, the data folder, and
// helpers for sessions, windows and assertions.
import { AsyncLocalStorage } from 'node:async_hooks';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { test as nodeTest } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { remote } from 'webdriverio';

const here = path.dirname(fileURLToPath(import.meta.url));
const currentTest = new AsyncLocalStorage();

/** Longest a test may run; VELMORANE_E2E_TIMEOUT_MS overrides it. */
export const TEST_TIMEOUT_MS = Number(process.env.VELMORANE_E2E_TIMEOUT_MS) || 120000;

/**
 * Declares one test; `fn` gets node's test context and throws to fail.
 * Sessions started inside it end when it ends, passed, failed or timed out.
 */
export function test(name, fn, { timeout = TEST_TIMEOUT_MS } = {}) {
  return nodeTest(name, { timeout }, (t) => currentTest.run(t, () => fn(t)));
}

/**
 * Starts the program under a WebDriver session; every helper that starts it
 * comes here. With `fakeTime` ("YYYY-MM-DD hh:mm:ss") the program runs under
 * faketime from that local time on; with `timeZone` (a zone name such as
 * "America/New_York") in that zone, the fake time too; with `statusFile` its
 * exit status is written there when it ends; `wrapper` is a command that runs
 * the program given as its last words (`env NAME=VALUE`); `args` go to the
 * program. Inside a test the session also ends with it.
 */
export async function launch({ fakeTime, timeZone, statusFile, wrapper = [], args = [] } = {}) {
  let command = [...wrapper, process.env.VELMORANE_BIN, '--automation', ...args];
  if (fakeTime) command = [path.join(here, 'with-faketime'), fakeTime, ...command];
  if (timeZone) command = ['/usr/bin/env', `TZ=${timeZone}`, ...command];
  if (statusFile) command = [path.join(here, 'record-exit'), statusFile, ...command];
  const options = { binary: command[0], args: command.slice(1) };
  const browser = await remote({
    hostname: '127.0.0.1',
    port: Number(process.env.VELMORANE_WEBDRIVER_PORT),
    logLevel: 'error',
    connectionRetryCount: 1,
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': options,
    },
  });
  currentTest.getStore()?.after(() => quit(browser));
  await waitFor(browser, () => browser.execute(() => document.readyState === 'complete' && !!document.querySelector('#root > *')),
    // A first start on a busy machine can take well over the usual wait.
    'the page did not render', 30000);
  return browser;
}

/** Ends the session; the program exits with it. */
export async function quit(browser) {
  try {
    await browser.deleteSession();
  } catch {
    // already gone
  }
}

/** Polls `probe` until it gives a truthy value. */
export async function waitFor(browser, probe, message, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(100);
  }
  throw new Error(`${message} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}

/**
 * Calls a host operation from the page in the current window: {ok, value} or
 * {ok: false, message}. (A result with an `error` member would read as a
 * WebDriver error.)
 */
export function invoke(browser, op, args = {}) {
  return browser.executeAsync(
    (operation, operationArgs, done) => {
      window.__VELMORANE__.invoke(operation, operationArgs).then(
        (value) => done({ ok: true, value: value === undefined ? null : value }),
        (error) => done({ ok: false, message: String(error && error.message ? error.message : error) }),
      );
    },
    op,
    args,
  );
}

/** Switches the session to the window whose page carries this bridge label. */
export async function switchToLabel(browser, label) {
  return waitFor(browser, async () => {
    for (const handle of await browser.getWindowHandles()) {
      await browser.switchToWindow(handle);
      const current = await browser.execute(() => window.__VELMORANE__ && window.__VELMORANE__.label);
      if (current === label) return true;
    }
    return false;
  }, `no window labelled ${label}`);
}

/** Motif hints of an xprop listing: {flags, functions, decorations}, or null. */
export function motifHints(props) {
  const m = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)/.exec(props);
  return m ? { flags: Number(m[1]), functions: Number(m[2]), decorations: Number(m[3]) } : null;
}

/**
 * The X11 window of the title, as xwininfo and xprop describe it. Popups
 * (override-redirect, such as a tooltip) are left out: they carry the
 * program's name too, and xdotool matches names without regard to case.
 */
export function x11Window(title) {
  // A window that goes away while xdotool walks the tree (a manager's
  // tooltip or frame), or between the walk and xwininfo, fails the look with
  // BadWindow or BadDrawable: look again.
  for (let attempt = 1; ; attempt += 1) {
    try {
      return findX11Window(title);
    } catch (error) {
      if (attempt >= 5 || !/BadWindow|BadDrawable|No such window/.test(String(error.stderr ?? error.message))) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);
    }
  }
}

function findX11Window(title) {
  const ids = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' })
    .trim().split('\n').filter(Boolean);
  for (const id of ids) {
    const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
    if (!/Map State: IsViewable/.test(info) || /Override Redirect State: yes/.test(info)) continue;
    const number = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
    const props = execFileSync('xprop', ['-id', id], { encoding: 'utf8' });
    return {
      id,
      x: number('Absolute upper-left X'),
      y: number('Absolute upper-left Y'),
      width: number('Width'),
      height: number('Height'),
      depth: number('Depth'),
      props,
    };
  }
  return null;
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

/** JSON text with object members sorted, so that member order does not count. */
function canonical(value) {
  return JSON.stringify(value, (_, v) => (v && typeof v === 'object' && !Array.isArray(v)
    ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1)))
    : v));
}

export function assertEqual(actual, expected, message) {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

/** The settings record a fresh data folder reads as, written out here on purpose. */
export const DEFAULT_SETTINGS_RECORD = Object.freeze({
  runOnStartup: false,
  hourlySpeaking: false,
  backgroundColor: '#1e1e2e',
  foregroundColor: '#f5f5f5',
  backgroundOpacity: 0.8,
  layout: 'default',
  timeFormat: '12',
  showWeekday: false,
  nepaliDisplay: false,
  clockZone: 'local',
  showAdInCalendar: false,
  placement: 'above',
  remindAt: '09:00',
  showTithiInCalendar: false,
  showFestivals: true,
});

/**
 * In each labelled window, replaces the page's event sink with a recorder
 * (window.__received) and listens for `event`.
 */
export async function recordEvents(browser, labels, event) {
  for (const label of labels) {
    await switchToLabel(browser, label);
    // Let the view's own listeners settle before the recorder takes the sink.
    await sleep(300);
    await browser.execute(() => {
      window.__received = [];
      window.__VELMORANE__.onEvent((name, payload) => window.__received.push([name, payload]));
    });
    assertEqual((await invoke(browser, 'event.listen', { event })).ok, true, `listen in ${label}`);
  }
}

// --- The data folder. Every test file of a run shares the XDG folders, so a
// test starts from the files it asks for and leaves none behind.

/** The program's data folder under the run's temporary XDG_DATA_HOME. */
export function dataFolder() {
  return path.join(process.env.XDG_DATA_HOME, 'com.velmorane.widget');
}

export function dataFile(name) {
  return path.join(dataFolder(), name);
}

export function autostartEntryPath() {
  return path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'velmorane.desktop');
}

/** Removes the data folder and the launch-at-login entry. */
export function resetData() {
  rmSync(dataFolder(), { recursive: true, force: true });
  rmSync(autostartEntryPath(), { force: true });
}

/** Writes a store file holding `value` under `key`, as the program would. */
export function writeStoreFile(name, key, value) {
  mkdirSync(dataFolder(), { recursive: true });
  writeFileSync(dataFile(name), JSON.stringify({ [key]: value }, null, 2));
}

export function readJsonFile(name) {
  return JSON.parse(readFileSync(dataFile(name), 'utf8'));
}

/** The parsed store file, or null while it is missing or half written. */
export function readStore(name) {
  try {
    return readJsonFile(name);
  } catch {
    return null;
  }
}

// --- Windows as the X display sees them. The test display has no window
// manager: a window's outer position is its X11 position.

export const WINDOW_TITLES = { main: 'Velmorane', settings: 'Velmorane Settings', tasks: 'Velmorane Tasks' };

export function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();
}

/**
 * The top-level window that has the keyboard focus, as an X11 id in decimal.
 * Under a window manager GTK gives the focus to a small child of the
 * top-level; xdotool climbs from there to the top-level.
 */
export function focusedWindowId() {
  return xdotool('getwindowfocus');
}

/** Ids of the X11 windows titled exactly `title` that are mapped, popups left out. */
export function mappedWindowIds(title) {
  let ids;
  try {
    ids = xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
  return ids.filter((id) => {
    try {
      return !/Override Redirect State: yes/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }));
    } catch {
      return false; // gone meanwhile
    }
  });
}

/** Whether an X11 window with exactly this title is mapped. */
export function x11Mapped(title) {
  return shownWindowTitled(title) !== null;
}

function shownWindowTitled(title) {
  try {
    return x11Window(title);
  } catch {
    // xdotool finds no window of that title at all
    return null;
  }
}

/** The mapped X11 window of a label, or null when it is hidden or gone. */
export function shownWindow(label) {
  return shownWindowTitled(WINDOW_TITLES[label]);
}

// --- The widget's own buttons and the windows they open.

/** Clicks an element of the current page by selector, from script. */
export async function clickInPage(browser, selector) {
  const clicked = await browser.execute((sel) => {
    const element = document.querySelector(sel);
    if (!element) return false;
    element.click();
    return true;
  }, selector);
  assert(clicked, `nothing matches ${selector}`);
}

const OPENERS = {
  settings: '.widget__actions .widget__icon-btn:has(.fa-gear)',
  tasks: '.widget__actions .widget__icon-btn:has(.fa-bell)',
};

/**
 * Presses the widget's gear ("settings") or bell ("tasks") and leaves the
 * session in that window once its view has loaded and it is on screen. A
 * script click: a WebDriver click would leave the widget believing the
 * pointer is still over it, which makes its background opaque.
 */
export async function openFromWidget(browser, label) {
  await switchToLabel(browser, 'main');
  await clickInPage(browser, OPENERS[label]);
  await switchToLabel(browser, label);
  await waitFor(browser, () => browser.execute((loading) => {
    const view = document.querySelector('#root > *');
    return document.readyState === 'complete' && view !== null && !view.classList.contains(loading);
  }, `${label}--loading`), `the ${label} window did not finish loading`);
  await waitFor(null, () => shownWindow(label), `the ${label} window is not on screen`);
}

/** The labels of the open windows as the host lists them, sorted. */
export async function openLabels(browser) {
  const answer = await invoke(browser, 'window.get_all_windows');
  assert(answer.ok, `get_all_windows: ${answer.message}`);
  return [...answer.value].sort();
}

// Records every change of the bell's ringing class in window.__ringLog, with
// the page's clock; returns the state and time when recording began.
export function recordBellRinging(browser, selector) {
  return browser.execute((bellSelector) => {
    const bell = document.querySelector(bellSelector);
    const ringing = () => bell.classList.contains('widget__icon-btn--ringing');
    window.__ringLog = [];
    let last = ringing();
    new MutationObserver(() => {
      if (ringing() === last) return;
      last = ringing();
      window.__ringLog.push({ ringing: last, at: Date.now() });
    }).observe(bell, { attributes: true, attributeFilter: ['class'] });
    return { ringing: last, at: Date.now() };
  }, selector);
}
