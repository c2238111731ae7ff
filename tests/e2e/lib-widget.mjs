// Helpers for the widget window on the real binary: its X11 window as the
// display sees it and a real pointer driven with xdotool.
//
// The test display has no window manager, so a window's outer position is
// its X11 position (no frame), a move is an XMoveWindow and the work area is
// the whole screen (top edge 0).
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  WINDOW_TITLES, assertEqual, launch, quit, resetData, waitFor, writeStoreFile, x11Window, xdotool,
} from './harness.mjs';

export { focusedWindowId, mappedWindowIds, xdotool } from './harness.mjs';

export const WIDGET_TITLE = WINDOW_TITLES.main;

/**
 * Runs `body(browser)` against a fresh program started with `settings` (a
 * partial record) in settings.json and `tasks` in tasks.json. Ends the
 * session and removes the files whatever happens.
 */
export async function withWidget({ settings, tasks, fakeTime, timeZone, statusFile } = {}, body) {
  resetData();
  if (settings) writeStoreFile('settings.json', 'settings', settings);
  if (tasks) writeStoreFile('tasks.json', 'tasks', tasks);
  const browser = await launch({ fakeTime, timeZone, statusFile });
  try {
    return await body(browser);
  } finally {
    // The pointer goes back off-screen with no button held, for the next test.
    xdotool('mouseup', 1);
    parkPointer();
    await quit(browser);
    resetData();
  }
}

/** The widget's X11 window (mapped), or null. */
export function widgetWindow() {
  return x11Window(WIDGET_TITLE);
}

export function geometryOf(window) {
  return window && { x: window.x, y: window.y, width: window.width, height: window.height };
}

/**
 * Waits until the widget's window has the given members of {x, y, width,
 * height}; gives its geometry. Resize passes settle asynchronously.
 */
export async function waitForGeometry(browser, expected, message, timeout = 5000) {
  let last = null;
  const matches = (g) => g && Object.entries(expected).every(([key, value]) => g[key] === value);
  try {
    return await waitFor(browser, () => {
      last = geometryOf(widgetWindow());
      return matches(last) && last;
    }, message, timeout);
  } catch {
    // Report the difference the way the other assertions do.
    assertEqual(last && Object.fromEntries(Object.keys(expected).map((k) => [k, last[k]])), expected, message);
    throw new Error(message);
  }
}

/**
 * Waits until the widget's geometry has stayed the same for 1.5 s. The passes
 * that the start and the stored record begin read the position first and set
 * it last; a move made by a test in between would be undone. Such a pass
 * may change nothing, so only time tells it has gone by.
 */
export async function resizePassesDone() {
  let last = null;
  let since = Date.now();
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    const now = JSON.stringify(geometryOf(widgetWindow()));
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= 1500) {
      return;
    }
    await sleep(100);
  }
}

/** The geometry stays as it is for `ms`; fails on the first change seen. */
export async function assertGeometryHolds(expected, ms, message) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    assertEqual(geometryOf(widgetWindow()), expected, message);
    await sleep(100);
  }
}

/** Screen position of the centre of the first element matching `selector` in the widget. */
export async function screenPointOf(browser, selector) {
  const rect = await browser.execute((s) => {
    const element = document.querySelector(s);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
  if (!rect) throw new Error(`nothing matches ${selector}`);
  const window = widgetWindow();
  if (!window) throw new Error('the widget window is not mapped');
  return { x: Math.round(window.x + rect.x), y: Math.round(window.y + rect.y) };
}

/** A real click (pointer moved there, button 1 pressed and released) on the element. */
export async function clickOn(browser, selector) {
  const { x, y } = await screenPointOf(browser, selector);
  xdotool('mousemove', x, y);
  await sleep(50);
  xdotool('click', 1);
}

/** Moves the pointer off every window, to the bottom-right corner of the screen. */
export function parkPointer() {
  xdotool('mousemove', 1270, 790);
}

/** The class list of the first element matching `selector`, or null. */
export function classesOf(browser, selector) {
  return browser.execute((s) => {
    const element = document.querySelector(s);
    return element ? [...element.classList] : null;
  }, selector);
}

export const BELL = '.widget__actions .widget__icon-btn:has(.fa-bell)';
export const GEAR = '.widget__actions .widget__icon-btn:has(.fa-gear)';
export const MINIMISE = '.widget__actions .widget__icon-btn:has(.fa-minus)';
export const EXIT = '.widget__actions .widget__icon-btn--danger';

/**
 * The texts of the widget whose glyphs an element with clipped overflow (or
 * the window's edge) cuts, as lines naming the text, the clipping element and
 * by how much. Empty when every glyph shows whole. The glyphs' height comes
 * from the canvas's ink metrics for the element's font, placed on the text's
 * own baseline; their width from the text's layout box.
 */
export function clippedTexts(browser) {
  return browser.execute(() => {
    const root = document.querySelector('#root > .widget');
    const canvas = document.createElement('canvas').getContext('2d');
    const tolerance = 0.5;
    const problems = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.textContent.trim() === '') continue;
      const element = node.parentElement;
      const style = getComputedStyle(element);
      if (style.visibility === 'hidden' || style.display === 'none') continue;
      // Text for screen readers only is meant to be off screen.
      if (element.closest('.visually-hidden')) continue;
      canvas.font = style.font;
      const metrics = canvas.measureText(node.textContent);
      const probe = document.createElement('span');
      probe.style.cssText = 'display:inline-block;width:0;height:0;vertical-align:baseline';
      element.insertBefore(probe, node);
      const baseline = probe.getBoundingClientRect().top;
      probe.remove();
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      const ink = {
        left: box.left,
        right: box.right,
        top: baseline - metrics.actualBoundingBoxAscent,
        bottom: baseline + metrics.actualBoundingBoxDescent,
      };
      const clips = [{ name: 'the window', left: 0, top: 0, right: innerWidth, bottom: innerHeight }];
      for (let at = element; at && at !== document.body; at = at.parentElement) {
        const s = getComputedStyle(at);
        if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
        const r = at.getBoundingClientRect();
        clips.push({
          name: `.${[...at.classList].join('.')}`,
          left: r.left + parseFloat(s.borderLeftWidth),
          right: r.right - parseFloat(s.borderRightWidth),
          top: r.top + parseFloat(s.borderTopWidth),
          bottom: r.bottom - parseFloat(s.borderBottomWidth),
        });
      }
      for (const clip of clips) {
        const cut = {
          left: clip.left - ink.left,
          right: ink.right - clip.right,
          top: clip.top - ink.top,
          bottom: ink.bottom - clip.bottom,
        };
        const sides = Object.entries(cut).filter(([, by]) => by > tolerance)
          .map(([side, by]) => `${side} by ${by.toFixed(1)} px`);
        if (sides.length > 0) problems.push(`"${node.textContent}" cut by ${clip.name} at the ${sides.join(', ')}`);
      }
    }
    return problems;
  });
}

/** Saves what WebDriver sees of the page as NAME.png in $VELMORANE_E2E_SHOTS, when that is set. */
export async function pageShot(browser, name) {
  const folder = process.env.VELMORANE_E2E_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await browser.saveScreenshot(path.join(folder, `${name}.png`));
}

/** Saves the widget's part of the screen as NAME.png in $VELMORANE_E2E_SHOTS, when that is set. */
export function screenshot(name) {
  const folder = process.env.VELMORANE_E2E_SHOTS;
  if (!folder) return;
  const window = widgetWindow();
  if (!window) throw new Error('the widget window is not mapped');
  mkdirSync(folder, { recursive: true });
  execFileSync('import', [
    '-window', 'root', '-crop', `${window.width}x${window.height}+${window.x}+${window.y}`, '+repage',
    path.join(folder, `${name}.png`),
  ]);
}

/** The colour of one screen pixel as "#rrggbb", read with ImageMagick's import. */
export function screenPixel(x, y) {
  const text = execFileSync('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '+repage', 'txt:-'],
    { encoding: 'utf8' });
  const m = /#([0-9A-Fa-f]{6})/.exec(text);
  if (!m) throw new Error(`no colour in ${text}`);
  return `#${m[1].toLowerCase()}`;
}

/**
 * Each calendar day cell's boxes: the cell, the BS day's glyphs (the middle of
 * its line box, which includes the font's ascent and descent), the tithi mark
 * and the AD labels.
 */
export function dayCellBoxes(browser) {
  return browser.execute(() => [...document.querySelectorAll('.calendar__day')].map((cell) => {
    const rect = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    const range = document.createRange();
    range.selectNodeContents(cell.firstChild);
    const day = range.getBoundingClientRect();
    const mark = cell.querySelector('.calendar__tithi');
    return {
      day: cell.firstChild.textContent,
      box: rect(cell),
      glyphs: { left: day.left, right: day.right, top: day.top + day.height * 0.2, bottom: day.bottom - day.height * 0.2 },
      mark: mark && rect(mark),
      labels: [...cell.querySelectorAll('.calendar__ad, .calendar__ad-month')].map((l) => ({ text: l.textContent, ...rect(l) })),
    };
  }));
}

export const boxesMeet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
export const boxInside = (inner, outer) =>
  inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
