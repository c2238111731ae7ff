// A small runner for the end-to-end tests: test files register cases with
// `test`, each case opens the real program through WebKitWebDriver with
// `launch`, and the run ends with one "N passed, N failed" line.
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { remote } from 'webdriverio';

const here = path.dirname(fileURLToPath(import.meta.url));
const cases = [];

/** Registers one case; `fn` gets nothing and throws to fail. */
export function test(name, fn) {
  cases.push({ name, fn });
}

/**
 * Starts the program under a WebDriver session. With `fakeTime` ("YYYY-MM-DD
 * hh:mm:ss") the program runs under faketime from that local time on; with
 * `statusFile` its exit status is written there when it ends. `args` go to
 * the program; `unsetEnv` names variables it starts without.
 */
export async function launch({ fakeTime, statusFile, args = [], unsetEnv = [] } = {}) {
  let command = [process.env.VELMORANE_BIN, '--automation', ...args];
  if (unsetEnv.length > 0) command = ['/usr/bin/env', ...unsetEnv.flatMap((name) => ['-u', name]), ...command];
  if (fakeTime) command = [path.join(here, 'with-faketime'), fakeTime, ...command];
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
  try {
    await waitFor(browser, () => browser.execute(() => document.readyState === 'complete' && !!document.querySelector('#root > *')),
      'the page did not render', 20000);
  } catch (error) {
    // The session would otherwise block every later start.
    await quit(browser);
    throw error;
  }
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

/** The registered cases, for the runner. */
export function registeredCases() {
  return cases;
}

/** The settings record a fresh data folder reads as, written out here on purpose. */
export const DEFAULT_SETTINGS_RECORD = Object.freeze({
  runOnStartup: false,
  hourlySpeaking: false,
  backgroundColor: '#1e1e2e',
  foregroundColor: '#f5f5f5',
  backgroundOpacity: 0.65,
  layout: 'default',
  timeFormat: '12',
  showWeekday: false,
  nepaliDisplay: false,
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
