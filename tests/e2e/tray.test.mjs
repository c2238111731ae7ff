// The tray icon as a StatusNotifierItem on the run's private session bus,
// seen through a fake StatusNotifierWatcher and driven with gdbus.
import { createHash } from 'node:crypto';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  assert, assertEqual, invoke, launch, quit, switchToLabel, test, waitFor,
} from './harness.mjs';
import {
  callItem, clickInPage, clickMenuEntry, expectedIconArgb, focusedWindowId, invokeDetached, itemMenu,
  launchRecorded, nameHasOwner, openFromWidget, openLabels, shownWindow, startWatcher,
} from './lib-desktop.mjs';

/** Runs `body(watcher, item, browser)` with a watcher up before the program. */
async function withTray(body, { recorded = false } = {}) {
  const watcher = await startWatcher();
  let program;
  try {
    program = recorded ? await launchRecorded() : { browser: await launch(), done() { return quit(this.browser); } };
    const item = await watcher.next('registered');
    await body({ watcher, item, program, browser: program.browser });
  } finally {
    if (program) await program.done();
    await watcher.stop();
  }
}

test('the icon registers once a watcher appears: id, tooltip, 32 × 32 pixmap and the three-entry menu', async () => {
  const browser = await launch();
  let watcher;
  try {
    // The program starts with no watcher on the bus; it registers when one comes.
    await sleep(500);
    watcher = await startWatcher();
    const item = await watcher.next('registered');
    const props = item.properties;
    assertEqual(props.Id, 'velmorane-tray', 'Id');
    assertEqual(props.Title, '', 'Title');
    assertEqual(props.ToolTip.title, 'Velmorane', 'tooltip title');
    // Told by the widget's page: today's BS date, then what is due.
    assert(/^\S.* \d{4}\n(Nothing due today|Tasks: .+)$/.test(props.ToolTip.text),
      `tooltip text ${JSON.stringify(props.ToolTip)}`);
    assertEqual(props.ItemIsMenu, false, 'ItemIsMenu');
    assertEqual(props.IconPixmap.map(({ width, height, length }) => [width, height, length]), [[32, 32, 4096]],
      'icon pixmaps');
    const argb = expectedIconArgb();
    assertEqual(props.IconPixmap[0].argbSha256, createHash('sha256').update(argb).digest('hex'),
      'icon bytes (ARGB, network order)');

    const menu = itemMenu(item);
    assertEqual(menu.entries.map((e) => e.props),
      [{ label: 'Show widget' }, { type: 'separator' }, { label: 'Quit Velmorane' }],
      `menu entries (GetLayout: ${menu.reply})`);
  } finally {
    await quit(browser);
    if (watcher) await watcher.stop();
  }
});

const SHOW_WAYS = [
  { name: 'Activate (left click)', run: (item) => callItem(item, 'Activate', 0, 0) },
  { name: 'the menu\'s "Show widget"', run: (item) => clickMenuEntry(item, 'Show widget') },
];

test('Activate and "Show widget" bring back a hidden widget with the focus; other clicks and scrolling do not', async () => {
  await withTray(async ({ item, browser }) => {
    const widgetId = (await waitFor(null, () => shownWindow('main'), 'no widget on screen')).id;
    await openFromWidget(browser, 'settings');
    await switchToLabel(browser, 'main');
    await clickInPage(browser, '.widget__icon-btn[aria-label="Minimise to system tray"]');
    await waitFor(null, () => shownWindow('main') === null, 'the minimise button did not hide the widget');

    callItem(item, 'SecondaryActivate', 0, 0);
    callItem(item, 'Scroll', 1, 'vertical');
    callItem(item, 'ContextMenu', 0, 0);
    await sleep(700);
    assertEqual(shownWindow('main'), null, 'the widget came back without a primary click');

    for (const { name, run } of SHOW_WAYS) {
      await switchToLabel(browser, 'settings');
      if (shownWindow('main')) {
        assertEqual(await invoke(browser, 'hide_to_tray'), { ok: true, value: null }, 'hide');
        await waitFor(null, () => shownWindow('main') === null, 'the widget did not hide');
      }
      assert(focusedWindowId() !== widgetId, `the hidden widget has the focus before ${name}`);
      run(item);
      const widget = await waitFor(null, () => shownWindow('main'), `${name} did not show the widget`);
      assertEqual([widget.id, widget.x, widget.y], [widgetId, 40, 40], `the widget after ${name}`);
      await waitFor(null, () => focusedWindowId() === widgetId, `${name} did not give the widget the focus`);
      assert(shownWindow('settings'), `the settings window went away after ${name}`);
    }
  });
});

test('with the widget closed and the settings window keeping the program alive, Activate and "Show widget" make it again', async () => {
  await withTray(async ({ item, browser }) => {
    await openFromWidget(browser, 'settings');
    for (const { name, run } of SHOW_WAYS) {
      await switchToLabel(browser, 'settings');
      assertEqual((await invoke(browser, 'window.close', { label: 'main' })).ok, true, 'close main');
      await waitFor(null, async () => (await openLabels(browser)).join() === 'settings', 'the widget did not close');
      run(item);
      await waitFor(null, () => shownWindow('main'), `${name} did not make the widget again`);
      assertEqual((await openLabels(browser)).sort(), ['main', 'settings'], `open windows after ${name}`);
      assert(shownWindow('settings'), `the settings window went away after ${name}`);
    }
  });
});

const END_WAYS = [
  {
    name: 'the menu\'s "Quit Velmorane" with the settings and tasks windows open',
    run: async (browser, item) => {
      await openFromWidget(browser, 'settings');
      await openFromWidget(browser, 'tasks');
      clickMenuEntry(item, 'Quit Velmorane');
    },
  },
  {
    name: 'quit_app from the tasks window',
    run: async (browser) => {
      await openFromWidget(browser, 'tasks');
      await invokeDetached(browser, 'quit_app');
    },
  },
  {
    name: 'the closing of the last window',
    run: async (browser) => {
      await invokeDetached(browser, 'window.close', { label: 'main' });
    },
  },
];

for (const { name, run } of END_WAYS) {
  test(`ending through ${name}: status 0 and the icon leaves the bus`, async () => {
    await withTray(async ({ watcher, item, program, browser }) => {
      assert(nameHasOwner(item.busName), `${item.busName} is not on the bus`);
      await run(browser, item);
      assertEqual(await program.waitForExit(), '0', 'exit status');
      const gone = await watcher.next('unregistered');
      assertEqual(gone.busName, item.busName, 'unregistered item');
      assertEqual(nameHasOwner(item.busName), false, `${item.busName} still has an owner`);
      for (const label of ['main', 'settings', 'tasks']) assertEqual(shownWindow(label), null, `${label} window`);
    }, { recorded: true });
  });
}
