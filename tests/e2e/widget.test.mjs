// The widget window on the real binary: its sizes, the panel's lift, the
// drag threshold, the action buttons and the hourly ringing indicator.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  assert, assertEqual, clickInPage, invoke, launch, quit, resetData, test, waitFor, x11Window, recordBellRinging,
} from './harness.mjs';
import {
  BELL, EXIT, GEAR, MINIMISE, assertGeometryHolds, resizePassesDone, clickOn, clippedTexts, focusedWindowId, mappedWindowIds,
  parkPointer, screenPointOf, screenshot, waitForGeometry, widgetWindow, withWidget, xdotool,
} from './lib-widget.mjs';

async function setPosition(browser, x, y) {
  // The pass that the stored record started may still be placing the window.
  await resizePassesDone();
  const answer = await invoke(browser, 'window.set_position', { x, y });
  assert(answer.ok, `set_position: ${answer.message}`);
  await waitForGeometry(browser, { x, y }, `the widget did not move to (${x}, ${y})`);
}

async function togglePanel(browser, open) {
  await clickOn(browser, '.widget__date');
  await waitFor(browser, () => browser.execute(
    (want) => (document.querySelector('.calendar') !== null) === want,
    open,
  ), open ? 'the panel did not open' : 'the panel did not close');
}

const SIZES = [
  { name: 'default layout', settings: {}, closed: [220, 86], open: [248, 406] },
  { name: 'default layout with the weekday', settings: { showWeekday: true }, closed: [220, 86], open: [248, 406] },
  { name: 'horizontal layout', settings: { layout: 'horizontal' }, closed: [330, 40], open: [330, 360] },
  {
    name: 'horizontal layout with the weekday',
    settings: { layout: 'horizontal', showWeekday: true },
    closed: [374, 40],
    open: [374, 360],
  },
];

for (const { name, settings, closed, open } of SIZES) {
  test(`${name}: the window measures ${closed.join(' × ')}, and ${open.join(' × ')} with the panel open`, async () => {
    await withWidget({ settings }, async (browser) => {
      // The layout arrives with the stored record; the top-left corner stays.
      await waitForGeometry(browser, { x: 40, y: 40, width: closed[0], height: closed[1] }, 'closed size');
      await setPosition(browser, 40, 500);
      await togglePanel(browser, true);
      await waitForGeometry(browser, { x: 40, y: 180, width: open[0], height: open[1] }, 'open size');
      await togglePanel(browser, false);
      await waitForGeometry(browser, { x: 40, y: 500, width: closed[0], height: closed[1] }, 'size after closing');
    });
  });
}

test('the panel lifts the window by its height, opens downward where there is no room above, and comes back', async () => {
  await withWidget({}, async (browser) => {
    const monitor = await invoke(browser, 'window.current_monitor');
    assertEqual(monitor.value && monitor.value.workArea.position.y, 0, 'work-area top on the test display');
    for (const { top, lifted, below } of [
      { top: 500, lifted: 180, below: false },
      { top: 100, lifted: 100, below: true },
      { top: 319, lifted: 319, below: true },
      { top: 320, lifted: 0, below: false },
      { top: 321, lifted: 1, below: false },
    ]) {
      await setPosition(browser, 60, top);
      await togglePanel(browser, true);
      await waitForGeometry(browser, { x: 60, y: lifted, width: 248, height: 406 }, `opening from ${top}`);
      // The bar stays where it was on screen: at the window's top when the panel opens below it.
      const barTop = await browser.execute(() => document.querySelector('.widget__bar').getBoundingClientRect().top);
      assertEqual(barTop < 10, below, `bar at the window's top (${barTop}) when opening from ${top}`);
      await togglePanel(browser, false);
      await waitForGeometry(browser, { x: 60, y: top, width: 220, height: 86 }, `closing after opening from ${top}`);
    }
  });
});

/**
 * Presses button 1 at `from`, visits the offsets of `path` from there with
 * the button held, and releases.
 */
async function gesture(from, path) {
  xdotool('mousemove', from.x, from.y);
  await sleep(100);
  xdotool('mousedown', 1);
  for (const [dx, dy] of path) {
    // Time for the page to ask the host for a drag before the pointer goes on.
    await sleep(250);
    xdotool('mousemove', from.x + dx, from.y + dy);
  }
  await sleep(250);
  xdotool('mouseup', 1);
  await sleep(200);
}

// Without a window manager GDK moves the window itself once the host starts a
// drag: from then on the window follows the pointer's moves until the release,
// which is what shows here that a drag began.
test('a press on the time that wanders within 3 px moves nothing; 4 px of travel drags the window', async () => {
  await withWidget({}, async (browser) => {
    const start = await waitForGeometry(browser, { x: 40, y: 40, width: 220, height: 86 }, 'start');

    // Every point of this path lies within 3 px of the press.
    const time = await screenPointOf(browser, '.widget__time');
    await gesture(time, [[3, 0], [0, 3], [-3, 0], [0, -3], [2, 2], [0, 0]]);
    await assertGeometryHolds(start, 500, 'after a press that wandered within 3 px');

    // A press on an action button never drags, however far it travels.
    const gear = await screenPointOf(browser, GEAR);
    await gesture(gear, [[-12, 0], [-12, 30], [0, 30]]);
    await assertGeometryHolds(start, 500, 'after a press on the gear');
    assertEqual(mappedWindowIds('Velmorane Settings').length, 0, 'settings windows opened by the press');

    // 4 px starts the drag there: going back to the press point moves the
    // window 4 px left, and it follows on from there.
    await gesture(time, [[4, 0], [0, 0], [30, 20]]);
    await waitForGeometry(browser, { x: 66, y: 60, width: 220, height: 86 }, 'after a press with 4 px of travel');
    const outer = await invoke(browser, 'window.outer_position');
    assertEqual(outer.value, { x: 66, y: 60 }, 'outer position after the drag');
  });
});

test('the gear opens "Velmorane Settings" once and focuses it the second time', async () => {
  await withWidget({}, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await clickOn(browser, GEAR);
    const [settingsId] = await waitFor(browser, () => {
      const ids = mappedWindowIds('Velmorane Settings');
      return ids.length > 0 && ids;
    }, 'no settings window');
    const settings = x11Window('Velmorane Settings');
    assertEqual([settings.width, settings.height], [400, 700], 'settings window size');

    // Focus goes elsewhere, then the gear brings it back to the open window.
    const widgetId = widgetWindow().id;
    xdotool('windowfocus', '--sync', widgetId);
    assertEqual(focusedWindowId(), widgetId, 'focus before the second press');
    await clickOn(browser, GEAR);
    await waitFor(browser, () => focusedWindowId() === settingsId,
      `the settings window (${settingsId}) did not get the focus`);
    await sleep(300);
    assertEqual(mappedWindowIds('Velmorane Settings'), [settingsId], 'settings windows');
    const labels = await invoke(browser, 'window.get_all_windows');
    assertEqual([...labels.value].sort(), ['main', 'settings'], 'window labels');
  });
});

test('the bell opens "Velmorane Tasks"', async () => {
  await withWidget({}, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await clickOn(browser, BELL);
    const tasks = await waitFor(browser, () => x11Window('Velmorane Tasks'), 'no tasks window');
    assertEqual([tasks.width, tasks.height], [500, 620], 'tasks window size');
    const labels = await invoke(browser, 'window.get_all_windows');
    assertEqual([...labels.value].sort(), ['main', 'tasks'], 'window labels');
  });
});

test('the minimise button hides the widget', async () => {
  await withWidget({}, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    const { id } = widgetWindow();
    await clickOn(browser, MINIMISE);
    await waitFor(browser, () => mapState(id) === 'IsUnMapped', 'the widget is still mapped');
    const visible = await invoke(browser, 'window.is_visible');
    assertEqual(visible, { ok: true, value: false }, 'is_visible');
  });
});

test('the exit button ends the program with status 0', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'velmorane-exit-'));
  const statusFile = path.join(folder, 'status');
  try {
    await withWidget({ statusFile }, async (browser) => {
      await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
      await clickOn(browser, EXIT);
      const status = await waitFor(browser, () => existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim(),
        'the program did not end');
      assertEqual(status, '0', 'exit status');
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('with the hourly chime on, the bell rings from 11:00 for the length of 11 strikes (9.6 s)', async () => {
  // Half a minute before the hour: start-up takes a while on a busy machine.
  await withWidget({ fakeTime: '2025-04-14 10:59:30', settings: { hourlySpeaking: true } }, async (browser) => {
    const before = await recordBellRinging(browser, BELL);
    assert(!before.ringing, 'ringing before the hour');
    const hour = new Date(2025, 3, 14, 11, 0, 0).getTime();
    assert(before.at < hour, `the start-up ended after the hour (${new Date(before.at).toTimeString()})`);

    let log;
    try {
      log = await waitFor(browser, async () => {
        const entries = await browser.execute(() => window.__ringLog);
        return entries.length >= 2 && entries;
      }, 'the bell did not ring and stop', hour - before.at + 13000);
    } catch (error) {
      // Without an audio context the chime only speaks and the bell shows nothing.
      const audio = await browser.executeAsync((done) => {
        try {
          const context = new AudioContext();
          setTimeout(() => done(`${context.state} at ${context.currentTime}`), 500);
        } catch (e) {
          done(`AudioContext failed: ${e}`);
        }
      });
      throw new Error(`${error.message}; a new AudioContext here: ${audio}`);
    }
    const [on, off] = log;
    assertEqual([on.ringing, off.ringing], [true, false], 'ringing changes');
    console.log(`     ringing from ${on.at - hour} ms after 11:00 for ${off.at - on.at} ms`);
    // A busy machine can hold the page's timers back by a second or two.
    assert(on.at >= hour && on.at < hour + 5000, `ringing began at ${new Date(on.at).toTimeString()}`);
    // 11 strikes ring 9.6 s; 10 would ring 8.8 s and 12 ring 10.4 s.
    const length = off.at - on.at;
    assert(length >= 9500 && length < 10300, `rang for ${length} ms`);
    await sleep(500);
    assertEqual((await browser.execute(() => window.__ringLog)).length, 2, 'changes after the ring');
  });
});

// Thursday, Falgun 1, 2081: descenders in "Thursday" and "Falgun", vowel
// signs above the line in "बिहिबार" and "फाल्गुण". Screenshots of each state
// land in $VELMORANE_E2E_SHOTS when it is set.
for (const layout of ['default', 'horizontal']) {
  for (const nepaliDisplay of [false, true]) {
    const name = `${layout}-${nepaliDisplay ? 'nepali' : 'english'}`;
    test(`${layout} layout in ${nepaliDisplay ? 'Nepali' : 'English'}: no text is cut, panel closed or open`, async () => {
      const settings = { layout, nepaliDisplay, showWeekday: true };
      await withWidget({ fakeTime: '2025-02-13 12:58:00', settings }, async (browser) => {
        const size = layout === 'default' ? { width: 220, height: 86 } : { width: 374, height: 40 };
        await waitForGeometry(browser, size, 'start');
        await setPosition(browser, 40, 400);
        await waitFor(browser, () => browser.execute(() => document.fonts.status === 'loaded'), 'fonts still loading');
        parkPointer();
        await sleep(400); // the hover fade
        screenshot(`${name}-closed`);
        const problems = [];
        problems.push(...(await clippedTexts(browser)).map((p) => `closed: ${p}`));

        await togglePanel(browser, true);
        // A window manager may take a moment to apply the new size.
        await waitForGeometry(browser, { height: size.height + 320 }, 'open size');
        await sleep(400); // the panel's rise
        screenshot(`${name}-open`);
        problems.push(...(await clippedTexts(browser)).map((p) => `open: ${p}`));
        assertEqual(problems, [], 'cut texts');
      });
    });
  }
}

function mapState(id) {
  try {
    return /Map State: (\w+)/.exec(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }))[1];
  } catch {
    return 'gone';
  }
}

// GDK_DPI_SCALE stands for the desktop's text scaling factor: WebKit zooms
// the page by it, and the window grows by as much.
// At 200 % the open calendar needs 496 × 812, more than the test screen's 800
// rows: there the closed widget is checked, and the panel at 175 %.
for (const { scale, closed, open } of [
  { scale: 1.25, closed: { width: 275, height: 108 }, open: { width: 310, height: 508 } },
  { scale: 1.75, closed: { width: 385, height: 151 }, open: { width: 434, height: 711 } },
  { scale: 2, closed: { width: 440, height: 172 }, open: null },
]) {
  test(`at ${scale * 100} % text the window grows to ${closed.width} × ${closed.height} and no text is cut${open ? ', panel closed or open' : ''}`, async () => {
    resetData();
    const browser = await launch({ wrapper: ['/usr/bin/env', `GDK_DPI_SCALE=${scale}`] });
    try {
      await waitForGeometry(browser, closed, 'closed size');
      const problems = (await clippedTexts(browser)).map((p) => `closed: ${p}`);
      if (open) {
        // From script: the page's points are zoomed, so screen points would miss.
        await clickInPage(browser, '.widget__date');
        await waitForGeometry(browser, open, 'open size');
        await sleep(400); // the panel's rise
        screenshot(`text-${scale * 100}-open`);
        problems.push(...(await clippedTexts(browser)).map((p) => `open: ${p}`));
      }
      assertEqual(problems, [], 'cut texts');
    } finally {
      await quit(browser);
      resetData();
    }
  });
}
