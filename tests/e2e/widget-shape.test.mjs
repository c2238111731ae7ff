// Clicks on the widget's see-through corners go past it: its X input shape
// is the card the page draws, and follows the window as the panel opens.
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { assert, assertEqual, clickInPage, launch, quit, resetData, test, waitFor } from './harness.mjs';
import { clickOn, widgetWindow, withWidget, xdotool } from './lib-widget.mjs';

const HELPER = fileURLToPath(new URL('./helpers/input_shape.py', import.meta.url));

function inputShape(id) {
  return JSON.parse(execFileSync('python3', [HELPER, id], { encoding: 'utf8' }));
}

const covers = (rects, [x, y]) => rects.some(([rx, ry, w, h]) => x >= rx && x < rx + w && y >= ry && y < ry + h);

/** Waits for an input shape of more than one rectangle (the card's), for a window of this size. */
async function cardShapeOf(browser, width, height) {
  return waitFor(browser, () => {
    const window = widgetWindow();
    if (!window || window.width !== width || window.height !== height) return null;
    const rects = inputShape(window.id);
    return rects.length > 1 && { window, rects };
  }, `no card-shaped input for a ${width} × ${height} widget`);
}

function assertCorners(rects, width, height, label) {
  for (const point of [[0, 0], [width - 1, 0], [0, height - 1], [width - 1, height - 1], [2, 0], [0, 2]])
    assert(!covers(rects, point), `${label}: ${point} takes clicks`);
  for (const point of [[width >> 1, 0], [0, height >> 1], [width - 1, height >> 1], [width >> 1, height - 1], [12, 0]])
    assert(covers(rects, point), `${label}: ${point} lets clicks through`);
}

test('clicks on the widget\'s rounded corners reach what is behind it, with the panel closed and open', async () => {
  await withWidget({}, async (browser) => {
    const { window, rects } = await cardShapeOf(browser, 220, 86);
    assertCorners(rects, 220, 86, 'the bar');

    // A press at the corner reaches no page; one on the card's edge does.
    await browser.execute(() => {
      window.__presses = [];
      document.addEventListener('pointerdown', (e) => window.__presses.push([e.clientX, e.clientY]), true);
    });
    for (const [x, y] of [[0, 0], [110, 0]]) {
      xdotool('mousemove', window.x + x, window.y + y);
      await sleep(100);
      xdotool('mousedown', 1);
      xdotool('mouseup', 1);
      await sleep(200);
    }
    const presses = await browser.execute(() => window.__presses);
    assertEqual(presses.map(([x, y]) => `${Math.round(x)},${Math.round(y)}`), ['110,0'], 'presses the page saw');

    await clickOn(browser, '.widget__date');
    const open = await cardShapeOf(browser, 248, 406);
    assertCorners(open.rects, 248, 406, 'with the panel');
  });
});

// GDK_DPI_SCALE stands for the desktop's text scaling factor: WebKit zooms the
// page by it, and the card's corners grow with it.
test('at 175 % text the see-through corners grow with the card', async () => {
  resetData();
  const browser = await launch({ wrapper: ['/usr/bin/env', 'GDK_DPI_SCALE=1.75'] });
  try {
    const { rects } = await cardShapeOf(browser, 385, 151);
    assertCorners(rects, 385, 151, 'the bar at 175 %');
    // Inside the card at 100 %, outside the larger corner here.
    for (const point of [[4, 4], [8, 0], [380, 4]]) assert(!covers(rects, point), `${point} takes clicks`);
    assert(covers(rects, [21, 0]), 'the top edge past the corner lets clicks through');
    await clickInPage(browser, '.widget__date');
    const open = await cardShapeOf(browser, 434, 711);
    assertCorners(open.rects, 434, 711, 'with the panel at 175 %');
  } finally {
    await quit(browser);
    resetData();
  }
});
