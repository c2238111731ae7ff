// Where the widget and its windows go on the real binary: the widget's place
// kept across a restart (not the lifted place of its open calendar), brought
// back onto a screen smaller than the one it was kept on, a damaged file set
// aside; the settings and tasks windows opened clear of the widget.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import {
  assert, assertEqual, dataFile, dataFolder, invoke, launch, openFromWidget, quit, readStore, resetData,
  shownWindow, switchToLabel, test, waitFor,
} from './harness.mjs';
import {
  boxesMeet, boxInside, clickOn, focusedWindowId, parkPointer, resizePassesDone, waitForGeometry, widgetWindow, xdotool,
} from './lib-widget.mjs';

const POSITIONS = 'widget-position.json';
const SCREEN = { left: 0, top: 0, right: 1280, bottom: 800 };

/** Starts the program on the data folder as it is; the session ends with the test. */
async function start() {
  const browser = await launch();
  await resizePassesDone();
  return browser;
}

/** Moves the widget's X window as a user's drag would, from outside the program. */
async function dragTo(browser, x, y) {
  xdotool('windowmove', '--sync', widgetWindow().id, x, y);
  await waitForGeometry(browser, { x, y }, `the widget did not move to (${x}, ${y})`);
}

async function waitForKept(x, y) {
  return waitFor(null, () => {
    const kept = readStore(POSITIONS);
    return kept && kept.last && kept.last.x === x && kept.last.y === y && kept;
  }, `${POSITIONS} does not keep (${x}, ${y}): ${JSON.stringify(readStore(POSITIONS))}`);
}

function writePositions(content) {
  mkdirSync(dataFolder(), { recursive: true });
  writeFileSync(dataFile(POSITIONS), content);
}

const boxOf = (w) => ({ left: w.x, top: w.y, right: w.x + w.width, bottom: w.y + w.height });

test('the widget comes back where it was put, not where its open calendar lifted it, after a restart', async () => {
  resetData();
  try {
    let browser = await start();
    await waitForGeometry(browser, { x: 40, y: 40, width: 220, height: 86 }, 'the first start');
    await dragTo(browser, 1000, 690);
    const kept = await waitForKept(1000, 690);
    assertEqual(Object.keys(kept).filter((k) => k.startsWith('arrangement ')).length, 1, 'one arrangement kept');

    // Open, the calendar lifts the window; the program ends that way.
    await clickOn(browser, '.widget__date');
    await waitForGeometry(browser, { x: 1000, y: 370, height: 406 }, 'lifted by the open calendar');
    await quit(browser);
    assertEqual(readStore(POSITIONS).last, kept.last, 'kept after the end with the calendar open');

    browser = await start();
    await waitForGeometry(browser, { x: 1000, y: 690, width: 220, height: 86 }, 'after the restart');
    await quit(browser);
  } finally {
    parkPointer();
    resetData();
  }
});

test('a place kept on a larger screen comes back onto this one; a damaged file is set aside', async () => {
  for (const { name, content, expected } of [
    // As kept on a 3840 × 2160 arrangement, at its bottom right.
    { name: 'kept beyond this screen', content: { 'arrangement 0,0,3840x2160@100': { x: 3500, y: 2000, scale: 1 },
      last: { x: 3500, y: 2000, scale: 1 } }, expected: { x: 1060, y: 714 } },
    { name: 'partly off the left edge', content: { last: { x: -100, y: 300, scale: 1 } }, expected: { x: 0, y: 300 } },
    { name: 'of the wrong form', content: { last: { x: 'far', y: 300 } }, expected: { x: 40, y: 40 } },
  ]) {
    resetData();
    try {
      writePositions(JSON.stringify(content));
      const browser = await start();
      await waitForGeometry(browser, { ...expected, width: 220, height: 86 }, name);
      await quit(browser);
    } finally {
      resetData();
    }
  }

  resetData();
  try {
    writePositions('{"last": {"x": 900, ');
    const browser = await start();
    await waitForGeometry(browser, { x: 40, y: 40 }, 'with a damaged file');
    const aside = readdirSync(dataFolder()).filter((f) => f.startsWith(`${POSITIONS}.damaged-`));
    assertEqual(aside.length, 1, `the damaged file set aside: ${readdirSync(dataFolder())}`);
    // And the next move is kept again.
    await dragTo(browser, 500, 400);
    await waitForKept(500, 400);
    await quit(browser);
  } finally {
    resetData();
  }
});

test('the settings and tasks windows open beside the widget, inside the screen, and give the keyboard back as they close', async () => {
  resetData();
  try {
    const browser = await start();
    for (const at of [{ x: 40, y: 40 }, { x: 1040, y: 700 }, { x: 520, y: 10 }]) {
      await switchToLabel(browser, 'main');
      await dragTo(browser, at.x, at.y);
      for (const label of ['settings', 'tasks']) {
        await openFromWidget(browser, label);
        const widget = boxOf(widgetWindow());
        const opened = await waitFor(null, () => shownWindow(label), `no ${label} window`);
        const box = boxOf(opened);
        assert(!boxesMeet(box, widget), `${label} ${JSON.stringify(box)} covers the widget ${JSON.stringify(widget)}`);
        assert(boxInside(box, SCREEN), `${label} ${JSON.stringify(box)} is not inside the screen`);
        await switchToLabel(browser, 'main');
        const closed = await invoke(browser, 'window.close', { label });
        assert(closed.ok, `close: ${closed.message}`);
        await waitFor(null, () => !shownWindow(label), `the ${label} window did not close`);
        // The keyboard goes back to the widget, which opened it.
        await waitFor(null, () => focusedWindowId() === widgetWindow().id, `the widget has not the focus after ${label} closed`);
      }
    }
    await quit(browser);
  } finally {
    resetData();
  }
});
