// Helpers for the settings and tasks windows on the real binary: the store
// files, sessions that start and end on a clean data folder, and what the
// widget shows.
import {
  assert, launch, quit, readStore, resetData, switchToLabel, waitFor, writeStoreFile,
} from './harness.mjs';

export {
  autostartEntryPath, dataFile, openFromWidget, openLabels, readStore, x11Mapped,
} from './harness.mjs';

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

/**
 * Runs `body(browser)` against a fresh program. `tasks` (a list of records) is
 * stored in tasks.json before the start; `fakeTime` and `wrapper` go to launch.
 */
export async function withProgram({ fakeTime, tasks, wrapper } = {}, body) {
  resetData();
  if (tasks) writeStoreFile('tasks.json', 'tasks', tasks);
  const browser = await launch({ fakeTime, wrapper });
  try {
    await body(browser);
  } finally {
    await quit(browser);
    resetData();
  }
}

/** XPath of the elements of `tag` with `className` whose text contains `text`. */
export function withText(tag, className, text) {
  return `//${tag}[contains(concat(" ", normalize-space(@class), " "), " ${className} ")][contains(., "${text}")]`;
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
      const title = document.querySelector('.calendar__title-bs') || document.querySelector('.calendar__title');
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
