// Helpers for the settings and tasks windows on the real binary: the store
// files, sessions that start and end on a clean data folder, the widget's
// buttons and what the widget shows.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { assert, launch, quit, switchToLabel, waitFor } from './harness.mjs';

export function dataFile(name) {
  return path.join(process.env.XDG_DATA_HOME, 'com.velmorane.widget', name);
}

export function autostartEntryPath() {
  return path.join(process.env.XDG_CONFIG_HOME, 'autostart', 'velmorane.desktop');
}

/** The parsed store file, or null while it is missing or half written. */
export function readStore(name) {
  try {
    return JSON.parse(readFileSync(dataFile(name), 'utf8'));
  } catch {
    return null;
  }
}

export function storedSettings() {
  const file = readStore('settings.json');
  return file && file.settings;
}

export function storedTasks() {
  const file = readStore('tasks.json');
  return file && file.tasks;
}

/** Waits until `check` accepts the stored value of the file's key. */
export async function waitForStored(browser, name, key, check, message) {
  return waitFor(browser, () => {
    const file = readStore(name);
    const value = file ? file[key] : undefined;
    return check(value) ? value ?? true : false;
  }, `${name}: ${message}`);
}

// Every test file of a run shares the XDG folders, so each session starts and
// ends without the files the program writes.
function clearProgramFiles() {
  for (const file of [dataFile('settings.json'), dataFile('tasks.json'), autostartEntryPath()]) {
    rmSync(file, { force: true });
  }
}

/**
 * Runs `body(browser)` against a fresh program. `tasks` (a list of records) is
 * stored in tasks.json before the start.
 */
export async function withProgram({ fakeTime, tasks } = {}, body) {
  clearProgramFiles();
  if (tasks) {
    mkdirSync(path.dirname(dataFile('tasks.json')), { recursive: true });
    writeFileSync(dataFile('tasks.json'), JSON.stringify({ tasks }, null, 2));
  }
  const browser = await launch({ fakeTime });
  try {
    await body(browser);
  } finally {
    await quit(browser);
    clearProgramFiles();
  }
}

/** XPath of the elements of `tag` with `className` whose text contains `text`. */
export function withText(tag, className, text) {
  return `//${tag}[contains(concat(" ", normalize-space(@class), " "), " ${className} ")][contains(., "${text}")]`;
}

/**
 * Presses one of the widget's action buttons ("tasks" is the bell, "settings"
 * the gear) and waits for that window's view to finish loading.
 */
export async function openFromWidget(browser, label) {
  await switchToLabel(browser, 'main');
  const button = label === 'tasks'
    ? '.widget__actions .widget__icon-btn:has(.fa-bell)'
    : '.widget__actions .widget__icon-btn:has(.fa-gear)';
  // A script click: a WebDriver click would leave the widget believing the
  // pointer is still over it, which makes its background opaque.
  const found = await browser.execute((selector) => {
    const element = document.querySelector(selector);
    if (element) element.click();
    return element !== null;
  }, button);
  assert(found, `no ${label} button on the widget`);
  await switchToLabel(browser, label);
  await waitFor(browser, () => browser.execute((loading) => {
    const view = document.querySelector('#root > *');
    return view !== null && !view.classList.contains(loading);
  }, `${label}--loading`), `the ${label} window did not finish loading`);
}

/** What the widget shows, read in its window; the session returns to `back`. */
export async function widgetState(browser, back) {
  await switchToLabel(browser, 'main');
  try {
    return await browser.execute(() => {
      const root = document.querySelector('#root > .widget');
      const bell = document.querySelector('.widget__actions .widget__icon-btn:has(.fa-bell)');
      const time = document.querySelector('.widget__time');
      const dots = {};
      for (const cell of document.querySelectorAll('.calendar__grid .calendar__day')) {
        const dot = cell.querySelector('.calendar__dot');
        if (dot) dots[cell.firstChild.textContent] = [...dot.classList].filter((c) => c !== 'calendar__dot').join(' ');
      }
      const title = document.querySelector('.calendar__title');
      return {
        rootClass: root ? root.className : null,
        background: root ? root.style.getPropertyValue('--widget-bg') : null,
        foreground: root ? root.style.getPropertyValue('--widget-fg') : null,
        date: (document.querySelector('.widget__date') || {}).textContent ?? null,
        time: time && time.firstChild ? time.firstChild.textContent : null,
        meridiem: (document.querySelector('.widget__meridiem') || {}).textContent ?? '',
        bellClass: bell ? bell.className : null,
        bellTitle: bell ? bell.title : null,
        bellLabel: bell ? bell.getAttribute('aria-label') : null,
        calendarTitle: title ? title.textContent : null,
        dots,
      };
    });
  } finally {
    if (back) await switchToLabel(browser, back);
  }
}

/** Polls the widget until `check` accepts its state; gives that state. */
export async function waitForWidget(browser, back, check, message, timeout) {
  let last;
  try {
    return await waitFor(browser, async () => {
      last = await widgetState(browser, back);
      return check(last) && last;
    }, message, timeout);
  } catch (error) {
    throw new Error(`${error.message}\n     widget: ${JSON.stringify(last)}`);
  }
}

/** Opens the widget's month calendar by its date line, in the widget window. */
export async function openCalendar(browser, back) {
  await switchToLabel(browser, 'main');
  await browser.execute(() => document.querySelector('.widget__date').click());
  await waitFor(browser, () => browser.execute(() => document.querySelector('.calendar__grid') !== null),
    'the calendar did not open');
  if (back) await switchToLabel(browser, back);
}

/** Sets the value of the input that the XPath finds from script and fires `input`, as a picker or a dragged slider does. */
export async function setInputValue(browser, xpath, value) {
  const found = await browser.execute((expression, text) => {
    const input = document.evaluate(expression, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
      .singleNodeValue;
    if (!input) return false;
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  }, xpath, String(value));
  assert(found, `nothing at ${xpath}`);
}

/** The labels of the open windows, as the host lists them. */
export async function openLabels(browser) {
  return browser.executeAsync((done) => {
    window.__VELMORANE__.invoke('window.get_all_windows', {}).then(done, (e) => done(`failed: ${e}`));
  });
}

/** Whether an X11 window with exactly this title is mapped. */
export function x11Mapped(title) {
  let ids;
  try {
    ids = execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' }).trim().split('\n');
  } catch {
    return false; // xdotool exits 1 when nothing matches
  }
  return ids.filter(Boolean).some((id) => {
    try {
      return /Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }));
    } catch {
      return false;
    }
  });
}
