// The Windows program under Wine against the WebView2 double: what it asks of
// the runtime at start, what it serves, where it lets pages go, its bridge,
// and what it does when the runtime fails.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { ORIGIN, PAGE, askToEnd, builtPages, messageBox, pressReturn, setLogPixels, start, windowsTitledVelmorane, wine } from './double.mjs';

const SETTINGS_PAGE = `${PAGE}?window=settings`;
const SHAPE_HELPER = new URL('../../e2e/helpers/input_shape.py', import.meta.url).pathname;
const TASKS_PAGE = `${PAGE}?window=tasks`;
const is = (report, view) => (r) => r.report === report && r.view === view;

// The payload of a settle script: JSON.parse("…") of the value's text.
function payload(text) {
  const m = /JSON\.parse\((".*")\)\);$/.exec(text);
  return JSON.parse(JSON.parse(m[1]));
}

describe('one run of the program', () => {
  let app;
  before(async () => {
    await setLogPixels(96);
    app = await start();
    await app.waitFor((r) => r.report === 'response' && r.view === 1 && r.uri === PAGE, { what: "the widget's page", timeout: 60000 });
    await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown' });
  });
  after(async () => { await app?.kill(); });

  test('start: the environment, the controller and its settings before the first navigation', () => {
    const environment = app.reports.find((r) => r.report === 'environment');
    assert.deepEqual(environment.schemes, [{ name: 'velmorane', secure: true, authority: true, allowedOrigins: [ORIGIN] }]);
    assert.match(environment.userDataFolder, /\\AppData\\Local\\com\.velmorane\.widget\\WebView2$/i);
    assert.match(environment.targetVersion, /^\d+\.\d+\.\d+\.\d+$/);
    // The pages' styles use color-mix(), which Chromium has from 111.
    assert.ok(Number(environment.targetVersion.split('.')[0]) >= 111, environment.targetVersion);
    assert.match(environment.arguments, /--autoplay-policy=no-user-gesture-required/);

    const firstNavigation = app.reports.findIndex(is('navigate', 1));
    const before = app.reports.slice(0, firstNavigation);
    const background = before.filter(is('background', 1)).at(-1);
    assert.equal(background?.a, 0, 'transparent before the first navigation');
    assert.deepEqual(before.filter(is('bounds', 1)).at(-1)?.rect, [0, 0, 220, 86]);
    const settings = before.filter(is('settings', 1)).at(-1);
    // The engine's menus are on only to be trimmed (the test below).
    assert.deepEqual(settings, { report: 'settings', view: 1, devTools: false, contextMenus: true, zoom: false, statusBar: false, acceleratorKeys: false });
    assert.deepEqual(before.filter(is('filter', 1)).map((r) => [r.uri, r.context]), [['*', 'all']]);

    // The first page's events in the runtime's order: its document is asked
    // for after NavigationStarting, its scripts run before DOMContentLoaded.
    const firstId = app.reports.find(is('event', 1)).navigationId;
    const steps = app.reports.filter((r) => r.view === 1 && ((r.report === 'event' && r.navigationId === firstId) || (r.report === 'response' && r.uri === PAGE) || (r.report === 'script' && r.when === 'document-created')))
      .map((r) => r.name ?? r.report).filter((name, i, all) => name !== all[i - 1]);
    assert.deepEqual(steps.slice(0, 8), ['NavigationStarting', 'response', 'SourceChanged', 'ContentLoading', 'HistoryChanged', 'script', 'DOMContentLoaded', 'NavigationCompleted']);

    const page = app.reports.slice(firstNavigation).filter(is('script', 1));
    assert.ok(page.some((r) => r.when === 'document-created' && r.text.includes('__VELMORANE__')), 'the bridge runs in the first page');
    assert.deepEqual(app.reports.filter((r) => r.report === 'unimplemented' || r.report === 'wrongThread'), []);
    // Drawn at the window's own scale (not the monitor's and text size's).
    assert.equal(before.filter(is('scale', 1)).at(-1)?.value, 1);
  });

  test('the widget is shown after its first page, and its web view stays awake while it is hidden', async () => {
    const shown = app.reports.filter(is('visible', 1)).at(-1);
    assert.equal(shown?.value, true);
    // A web view the runtime sees as invisible has its timers throttled: the
    // chime and the reminder would come late from the tray.
    const from = app.reports.length;
    await app.call(1, PAGE, 'window.hide');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(app.reports.slice(from).filter(is('visible', 1)).map((r) => r.value).filter((v) => !v), []);
    assert.equal((await app.call(1, PAGE, 'window.is_visible')).text.includes('false'), true, 'the window itself is hidden');
    await app.call(1, PAGE, 'window.show');
  });

  test('context menus: a text field keeps its editing commands, selected text its Copy, the page none', async () => {
    const cases = [
      ['editable', ['undo', 'redo', 'separator', 'cut', 'copy', 'paste', 'selectAll']],
      ['editable-selection', ['undo', 'redo', 'separator', 'cut', 'copy', 'paste', 'selectAll']],
      ['selection', ['copy']],
      ['page', []],
    ];
    for (const [target, items] of cases) {
      const r = await app.ask({ do: 'contextMenu', view: 1, target }, is('contextMenu', 1), `the menu on ${target}`);
      assert.equal(r.raised, true, target);
      assert.deepEqual(r.items, items, target);
      assert.equal(r.shown, items.length > 0, target);
    }
  });

  test('serving: every built file with its type and exactly its bytes; other addresses refused', async () => {
    const types = { html: 'text/html', js: 'text/javascript', css: 'text/css', svg: 'image/svg+xml', json: 'application/json', png: 'image/png' };
    for (const [file, sha256, length] of builtPages()) {
      const r = await app.fetch(1, `${ORIGIN}/${file}`);
      assert.equal(r.status, 200, file);
      assert.equal(r.sha256, sha256, file);
      assert.equal(r.length, length, file);
      assert.equal(r.headers['Content-Encoding'], undefined, file);
      const type = types[file.split('.').pop()];
      if (type) assert.equal(r.headers['Content-Type'], type, file);
      if (file.endsWith('.html')) assert.match(r.headers['Content-Security-Policy'] ?? '', /default-src 'self'/, file);
    }
    // A file we do not have is not found; another address of ours is the page
    // itself (the pages route inside it).
    assert.equal((await app.fetch(1, `${ORIGIN}/no-such-file.js`)).status, 404);
    const index = builtPages().find(([file]) => file === 'index.html');
    assert.equal((await app.fetch(1, `${ORIGIN}/settings`)).sha256, index[1]);
    for (const uri of ['https://example.com/', 'http://localhost/index.html', 'file:///C:/windows/win.ini'])
      assert.equal((await app.fetch(1, uri)).status, 403, uri);
  });

  test('navigation: other origins and new windows refused, our own reload allowed', async () => {
    // A refused navigation still completes; a reload of the same address
    // changes neither the source nor the history.
    const reload = ['NavigationStarting', 'ContentLoading', 'DOMContentLoaded', 'NavigationCompleted'];
    for (const [uri, cancelled, events] of [['https://example.com/', true, ['NavigationStarting', 'NavigationCompleted']], ['file:///C:/', true, ['NavigationStarting', 'NavigationCompleted']], [PAGE, false, reload]]) {
      const from = app.reports.length;
      const r = await app.ask({ do: 'navigate', view: 1, uri }, (x) => x.report === 'navigate' && x.view === 1 && x.uri === uri, `navigation to ${uri}`);
      assert.equal(r.cancelled, cancelled, uri);
      await app.waitFor((x) => is('event', 1)(x) && x.name === 'NavigationCompleted', { from, what: `the end of the navigation to ${uri}` });
      assert.deepEqual(app.reports.slice(from).filter(is('event', 1)).map((x) => x.name), events, uri);
    }
    for (const uri of ['https://example.com/', PAGE]) {
      const r = await app.ask({ do: 'newWindow', view: 1, uri }, is('newWindow', 1), 'the new window');
      assert.equal(r.handled, true, uri);
    }
    // The reload above: the page is back with its bridge.
    await app.waitFor((r) => r.report === 'script' && r.view === 1 && r.when === 'document-created', { from: app.reports.length - 6 });
  });

  test('bridge: answers our origin only; events cross windows; windows open and close', async () => {
    const version = await app.call(1, PAGE, 'app.version');
    assert.equal(version.ok, true);
    assert.equal(payload(version.text), JSON.parse(readFileSync(new URL('../../../config/app.json', import.meta.url))).version);
    // No page of another origin can load (the navigation test), and the
    // runtime raises messages only from the page loaded, so none ever comes
    // from one: the double refuses to make one up. The core's check of the
    // sender is in its unit tests (bridge_test, Refusals).
    const foreign = await app.ask({ do: 'post', view: 1, source: 'https://example.com/', message: JSON.stringify({ id: 'foreign', op: 'app.version', args: {} }) }, (r) => r.report === 'error' && r.command?.do === 'post', 'the post refused');
    assert.equal(foreign.message, "not the view's document");

    assert.equal((await app.call(1, PAGE, 'event.listen', { event: 'settings-changed' })).ok, true);
    const opened = await app.call(1, PAGE, 'webview.create_webview_window', { label: 'settings', url: 'index.html?window=settings', title: 'Velmorane Settings', width: 400, height: 700 });
    assert.equal(opened.ok, true, opened.text);
    const controller = (await app.waitFor((r) => r.report === 'controller' && r.view > 1, { what: 'the settings controller' })).report;
    const settingsView = controller.view;
    await app.waitFor((r) => r.report === 'response' && r.view === settingsView && r.uri === SETTINGS_PAGE, { what: 'the settings page' });

    const from = app.reports.length;
    assert.equal((await app.call(settingsView, SETTINGS_PAGE, 'event.emit', { event: 'settings-changed', payload: { chime: false } })).ok, true);
    await app.waitFor((r) => is('script', 1)(r) && r.text.includes('__deliver("settings-changed"'), { from, what: 'the event in the widget' });

    await app.call(1, PAGE, 'window.close', { label: 'settings' });
    await app.waitFor(is('closed', settingsView), { what: 'the settings controller closed' });

    assert.equal((await app.call(1, PAGE, 'webview.create_webview_window', { label: 'tasks', url: 'index.html?window=tasks', width: 500, height: 620, minWidth: 420, minHeight: 460, resizable: true })).ok, true);
    const tasks = (await app.waitFor((r) => r.report === 'controller' && r.view > settingsView, { what: 'the tasks controller' })).report.view;
    await app.waitFor((r) => r.report === 'response' && r.view === tasks && r.uri === TASKS_PAGE, { what: 'the tasks page' });
    // Never smaller than its minimum of 420 × 460, whoever asks.
    const asked = app.reports.length;
    await app.call(tasks, TASKS_PAGE, 'window.set_size', { width: 200, height: 200 });
    await new Promise((resolve) => setTimeout(resolve, 500));
    const [l, t, r, b] = app.reports.slice(asked).filter(is('bounds', tasks)).at(-1)?.rect ?? [0, 0, 420, 460];
    assert.ok(r - l >= 420 && b - t >= 460, `tasks window shrank to ${r - l} × ${b - t}`);
    await app.call(tasks, TASKS_PAGE, 'window.close', {});
    await app.waitFor(is('closed', tasks), { what: 'the tasks controller closed' });
  });

  test('process failures: subscriptions kept unless the page went; a new page subscribes again', async () => {
    const delivered = async () => {
      const from = app.reports.length;
      await app.call(1, PAGE, 'event.emit', { event: 'settings-changed', payload: {} });
      await new Promise((resolve) => setTimeout(resolve, 300));
      return app.reports.slice(from).some((r) => is('script', 1)(r) && r.text.includes('__deliver("settings-changed"'));
    };
    for (const kind of ['render-unresponsive', 'gpu-exited']) {
      app.send({ do: 'fail', view: 1, kind });
      // A hung page posts nothing until it answers again.
      if (kind === 'render-unresponsive') await app.ask({ do: 'recover', view: 1 }, is('recovered', 1), 'the page answering');
      assert.equal(await delivered(), true, kind);
    }
    const { index } = await app.waitFor(is('navigate', 1), { from: app.reports.length, timeout: 1 }).catch(() => ({ index: -1 }));
    assert.equal(index, -1, 'no reload for a live page');

    const from = app.reports.length;
    app.send({ do: 'fail', view: 1, kind: 'render-exited' });
    await app.waitFor((r) => is('navigate', 1)(r) && r.uri === PAGE && !r.cancelled, { from, what: 'the reload' });
    await app.waitFor((r) => is('script', 1)(r) && r.when === 'document-created', { from, what: 'the new page' });
    assert.equal(await delivered(), false, 'the old subscription went with the page');
    await app.call(1, PAGE, 'event.listen', { event: 'settings-changed' });
    assert.equal(await delivered(), true, 'the new page subscribed');
  });

  test('a page that stops answering: the repeated failure reloads nothing and tells nobody until it answers', async () => {
    const before = await windowsTitledVelmorane();
    const from = app.reports.length;
    app.send({ do: 'fail', view: 1, kind: 'render-unresponsive', every: 250 });
    await app.waitFor((r) => is('processFailed', 1)(r) && r.repeat >= 4, { from, what: 'the failure raised again' });
    const refused = await app.ask({ do: 'post', view: 1, source: PAGE, message: '{}' }, (r) => r.report === 'error' && r.command?.do === 'post', 'the post refused');
    assert.equal(refused.message, 'the page does not answer');
    // Deliveries made meanwhile wait in the runtime, not in the program.
    app.send({ do: 'recover', view: 1 });
    const { index: recovered } = await app.waitFor(is('recovered', 1), { from, what: 'the page answering' });
    assert.equal((await app.call(1, PAGE, 'app.version')).ok, true, 'the bridge answers again');
    const meanwhile = app.reports.slice(from);
    assert.deepEqual(meanwhile.filter((r) => ['navigate', 'closed', 'controller'].includes(r.report)).map((r) => r.report), [], 'no reload, no new web view');
    assert.deepEqual(app.reports.slice(recovered).filter(is('processFailed', 1)), [], 'no repeat once it answers');
    assert.equal(await messageBox({ except: before, timeout: 1000 }), null, 'no message box');
  });

  test('requests the program must answer reach its filter, whatever their context, query or fragment', async () => {
    const index = builtPages().find(([file]) => file === 'index.html');
    const cases = [
      // [address, context, status, body]
      [`${ORIGIN}/index.html?window=tasks#today`, 'document', 200, index[1]],
      [`${ORIGIN}#top`, 'document', 200, index[1]],
      [`${ORIGIN}/no-such-file.js#x`, 'script', 404],
      [`${ORIGIN}/no-such-file.css`, 'stylesheet', 404],
      ['https://example.com/?velmorane://localhost/', 'fetch', 403],
      ['https://example.com/#velmorane://localhost/', 'document', 403],
      // A scheme nobody registered never reaches the handlers at all.
      ['velmorane-other://localhost/index.html', 'fetch', 0],
    ];
    for (const [uri, context, status, sha256] of cases) {
      const sent = uri.split('#')[0].replace(/^(velmorane:\/\/localhost)$/, '$1/');
      const r = await app.ask({ do: 'fetch', view: 1, uri, context }, (x) => is('response', 1)(x) && x.uri === sent, `a response for ${uri}`);
      assert.equal(r.status, status, uri);
      if (sha256) assert.equal(r.sha256, sha256, uri);
    }
  });

  test('quit_app writes pending saves and ends with status 0', async () => {
    const load = await app.call(1, PAGE, 'store.load', { path: 'e2e-quit.json', autoSave: 600000 });
    const rid = payload(load.text);
    assert.equal((await app.call(1, PAGE, 'store.set', { rid, key: 'written', value: 'at quit' })).ok, true);
    app.send({ do: 'post', view: 1, source: PAGE, message: JSON.stringify({ id: 'quit', op: 'quit_app', args: {} }) });
    assert.equal(await app.exited, 0, app.stderr);
    // In the whole run, nothing reached the runtime from another thread.
    assert.deepEqual(app.reports.filter((r) => r.report === 'wrongThread'), []);
    const found = execFileSync('find', [process.env.WINEPREFIX, '-name', 'e2e-quit.json']).toString().trim().split('\n')[0];
    assert.ok(found && existsSync(found), 'the store file exists');
    assert.deepEqual(JSON.parse(readFileSync(found, 'utf8')).written, 'at quit');
  });
});

describe('failures the user is told of', () => {
  const cases = [
    { name: 'environment fails', faults: ['environment-fails'], says: /web view environment cannot be created/ },
    { name: 'controller fails', faults: ['controller-fails'], says: /web view .*could not be (created|made)/ },
    { name: 'controller refused at once', faults: ['controller-refused'], says: /web view of window "main" could not be created/ },
    { name: 'first page fails to load', faults: ['navigation-fails'], says: /page of window "main" could not be loaded/ },
    { name: 'browser process exits', faults: [], fail: 'browser-exited', says: /Edge WebView2 Runtime stopped/ },
    { name: 'runtime older than the program needs', faults: [], version: '86.0.616.0', says: /needs the Microsoft Edge WebView2 Runtime/ },
    { name: 'runtime one release below the program\'s minimum', faults: [], version: '110.0.1587.69', says: /needs the Microsoft Edge WebView2 Runtime/ },
  ];
  for (const c of cases) {
    test(`${c.name}: a message box, the same on stderr, status 1`, async () => {
      const app = await start({ faults: c.faults, version: c.version });
      try {
        let except = [];
        if (c.fail) {
          await app.waitFor((r) => r.report === 'response' && r.view === 1, { what: 'the page', timeout: 60000 });
          await new Promise((resolve) => setTimeout(resolve, 500));
          except = await windowsTitledVelmorane();
          app.send({ do: 'fail', view: 1, kind: c.fail });
        }
        const box = await messageBox({ except });
        assert.ok(box, `no message box; stderr:\n${app.stderr}`);
        assert.equal(app.child.exitCode, null, 'still running while the box is open');
        await pressReturn(box);
        assert.equal(await app.exited, 1);
        assert.match(app.stderr, c.says);
      } finally {
        await app.kill();
      }
    });
  }
});

describe('ends cleanly mid-creation', () => {
  test('a quit while the environment is being made', async () => {
    const app = await start({ faults: ['environment-held'] });
    try {
      await app.waitFor((r) => r.report === 'environment');
      await askToEnd();
      // The runtime answers late, into whatever is left.
      app.send({ do: 'complete', what: 'environment' });
      const status = await app.exited;
      assert.ok(status === 0 || status === 1, `ended with ${status}: ${app.stderr}`);
      assert.doesNotMatch(app.stderr, /exception|crash|page fault/i);
    } finally {
      await app.kill();
    }
  });

  test('a window closed while its controller is being made', async () => {
    const app = await start({ faults: ['controller-held'] });
    try {
      await app.waitFor((r) => r.report === 'controller' && r.view === 1, { timeout: 60000 });
      await askToEnd();
      await new Promise((resolve) => setTimeout(resolve, 1000));
      app.send({ do: 'complete', what: 'controller', view: 1 });
      const status = await app.exited;
      assert.equal(status, 0, app.stderr);
      assert.doesNotMatch(app.stderr, /exception|crash|page fault/i);
    } finally {
      await app.kill();
    }
  });
});

describe('the runtime version decides the interfaces', () => {
  // [claimed version, background given with the controller's options
  // (ICoreWebView2ControllerOptions3), filter names its source kinds
  // (ICoreWebView2_22)]
  const cases = [
    [undefined, true, true],
    ['131.0.2903.40', false, true],
    ['120.0.2210.61', false, false],
  ];
  for (const [version, withOptions, withSourceKinds] of cases) {
    test(`${version ?? 'the default version'}: transparent before the first page, every request filtered, menus trimmed`, async () => {
      const app = await start({ version });
      try {
        await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 60000 });
        const made = app.reports.findIndex(is('controller', 1));
        const configured = app.reports.findIndex(is('settings', 1));
        const firstNavigation = app.reports.findIndex(is('navigate', 1));
        assert.equal(app.reports.slice(made, configured).some(is('background', 1)), withOptions, 'background with the options');
        assert.equal(app.reports.slice(0, firstNavigation).filter(is('background', 1)).at(-1)?.a, 0, 'transparent before the first navigation');
        const filters = app.reports.filter(is('filter', 1));
        assert.deepEqual(filters.map((r) => [r.uri, r.context, r.sourceKinds]), [['*', 'all', withSourceKinds ? 'all' : undefined]]);
        assert.equal(app.reports.slice(0, firstNavigation).filter(is('settings', 1)).at(-1)?.contextMenus, true, 'menus trimmed, not off');
        assert.equal((await app.fetch(1, `${ORIGIN}/index.html`)).status, 200);
        assert.deepEqual(app.reports.filter((r) => r.report === 'unimplemented' || r.report === 'error'), []);
      } finally {
        await app.kill();
      }
    });
  }
});

describe('a runtime without the newer interfaces', () => {
  test('no ControllerOptions3 and no ICoreWebView2_11: transparent before the first page all the same, and no engine menus', async () => {
    const app = await start({ faults: ['without-ICoreWebView2_11', 'without-ICoreWebView2ControllerOptions3'] });
    try {
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 60000 });
      const firstNavigation = app.reports.findIndex(is('navigate', 1));
      const before = app.reports.slice(0, firstNavigation);
      assert.equal(before.filter(is('background', 1)).at(-1)?.a, 0, 'transparent before the first navigation');
      // Menus that cannot be trimmed are not shown at all.
      assert.equal(before.filter(is('settings', 1)).at(-1)?.contextMenus, false);
      const menu = await app.ask({ do: 'contextMenu', view: 1, target: 'page' }, is('contextMenu', 1), 'the menu');
      assert.equal(menu.shown, false);
      assert.deepEqual(app.reports.filter((r) => r.report === 'unimplemented' || r.report === 'error'), []);
    } finally {
      await app.kill();
    }
  });
});

describe('one widget per session', () => {
  test('a second start while the environment is being made: one environment, one widget, shown after its page', async () => {
    const app = await start({ faults: ['environment-held'] });
    try {
      await app.waitFor((r) => r.report === 'environment', { timeout: 60000 });
      const second = await app.startAgain();
      assert.equal(second.status, 0, second.stderr);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(app.reports.filter((r) => r.report === 'environment').length, 1, 'one environment request');
      app.send({ do: 'complete', what: 'environment' });
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 30000 });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.equal(app.reports.filter((r) => r.report === 'environment').length, 1, 'still one environment');
      assert.deepEqual(app.reports.filter((r) => r.report === 'controller').map((r) => r.view), [1], 'one widget');
      const shown = app.reports.findIndex((r) => is('visible', 1)(r) && r.value === true);
      const loaded = app.reports.findIndex((r) => is('response', 1)(r) && r.uri === PAGE);
      assert.ok(loaded >= 0 && loaded < shown, 'shown only after its first page');
      assert.deepEqual(app.reports.filter((r) => r.report === 'error'), []);
    } finally {
      await app.kill();
    }
  });
});

describe('log-off', () => {
  test('a cancelled log-off: the runtime ending meanwhile is no error, and the widget comes back working', async () => {
    const app = await start();
    try {
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 60000 });
      const before = await windowsTitledVelmorane();
      const query = await app.ask({ do: 'session', step: 'query' }, (r) => r.report === 'session', 'the query answered');
      assert.equal(query.allowed, true, 'never in the way of the end');
      app.send({ do: 'fail', view: 1, kind: 'browser-exited' });
      assert.equal(await messageBox({ except: before, timeout: 2000 }), null, 'no message while the session ends');
      const from = app.reports.length;
      app.send({ do: 'session', step: 'cancel' });
      const renewed = (await app.waitFor((r) => r.report === 'controller' && r.view > 1, { from, what: 'a new web view' })).report.view;
      await app.waitFor((r) => is('response', renewed)(r) && r.uri === PAGE, { from, what: 'the page again' });
      assert.equal((await app.call(renewed, PAGE, 'app.version')).ok, true, 'the bridge answers again');
      assert.equal(app.child.exitCode, null);
    } finally {
      await app.kill();
    }
  });

  test('a log-off writes pending saves', async () => {
    const app = await start();
    try {
      await app.waitFor((r) => is('response', 1)(r) && r.uri === PAGE, { what: "the widget's page", timeout: 60000 });
      const load = await app.call(1, PAGE, 'store.load', { path: 'e2e-logoff.json', autoSave: 600000 });
      assert.equal((await app.call(1, PAGE, 'store.set', { rid: payload(load.text), key: 'written', value: 'at log-off' })).ok, true);
      await app.ask({ do: 'session', step: 'query' }, (r) => r.report === 'session', 'the query answered');
      await app.ask({ do: 'session', step: 'end' }, (r) => r.report === 'session' && r.step === 'end', 'the end');
      const found = execFileSync('find', [process.env.WINEPREFIX, '-name', 'e2e-logoff.json']).toString().trim().split('\n')[0];
      assert.ok(found && existsSync(found), 'the store file exists');
      assert.equal(JSON.parse(readFileSync(found, 'utf8')).written, 'at log-off');
    } finally {
      await app.kill();
    }
  });
});

describe('the way back by keyboard', () => {
  test('Ctrl+Alt+V is registered and brings the hidden widget back', async () => {
    const app = await start();
    const visible = async () => payload((await app.call(1, PAGE, 'window.is_visible')).text);
    try {
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 60000 });
      assert.doesNotMatch(app.stderr, /Ctrl\+Alt\+V is taken/);
      await app.call(1, PAGE, 'window.hide');
      assert.equal(await visible(), false, 'hidden first');
      await app.ask({ do: 'hotKey', id: 1 }, (r) => r.report === 'hotKey', 'the key pressed');
      const deadline = Date.now() + 10000;
      while (!(await visible())) {
        assert.ok(Date.now() < deadline, 'the widget is back within 10 s');
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
    } finally {
      await app.kill();
    }
  });
});

describe('display scaling', () => {
  after(async () => { await setLogPixels(96); });
  test("Windows' text size: every window's content follows it, and the widget's page is told it", async () => {
    const textSize = (percent) => wine('reg', 'add', 'HKCU\\Software\\Microsoft\\Accessibility', '/v', 'TextScaleFactor', '/t', 'REG_DWORD', '/d', String(percent), '/f');
    const textScale = async () => payload((await app.call(1, PAGE, 'app.platform')).text).textScale;
    await textSize(125);
    const app = await start();
    try {
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown', timeout: 60000 });
      await app.waitFor((r) => is('scale', 1)(r) && r.value === 1.25, { what: 'the widget at 125 %' });
      assert.equal(await textScale(), 1.25, 'the page sizes its window by it');
      assert.equal((await app.call(1, PAGE, 'webview.create_webview_window', { label: 'tasks', url: 'index.html?window=tasks', width: 500, height: 620, resizable: true })).ok, true);
      const tasks = (await app.waitFor((r) => r.report === 'controller' && r.view > 1, { what: 'the tasks controller' })).report.view;
      await app.waitFor((r) => is('scale', tasks)(r) && r.value === 1.25, { what: 'the tasks window at 125 %' });
      await textSize(150);
      await app.ask({ do: 'settingChange', area: 'Accessibility' }, (r) => r.report === 'settingChange', 'the change sent');
      await app.waitFor((r) => is('scale', tasks)(r) && r.value === 1.5, { what: 'the tasks window at 150 %' });
      await app.waitFor((r) => is('scale', 1)(r) && r.value === 1.5, { what: 'the widget at 150 %' });
      assert.equal(await textScale(), 1.5, 'asked again, the page gets the new size');
    } finally {
      await app.kill();
      await wine('reg', 'delete', 'HKCU\\Software\\Microsoft\\Accessibility', '/v', 'TextScaleFactor', '/f').catch(() => {});
    }
  });
  test('at 144 DPI the web view fills the client area, and the window is cut to the card the page reports', async () => {
    await setLogPixels(144);
    const app = await start();
    try {
      await app.waitFor(is('navigate', 1), { timeout: 60000 });
      assert.deepEqual(app.reports.filter(is('bounds', 1)).at(-1).rect, [0, 0, 330, 129]);
      assert.equal(app.reports.filter(is('scale', 1)).at(-1)?.value, 1.5);
      await app.waitFor((r) => is('visible', 1)(r) && r.value === true, { what: 'the widget shown' });
      // The page measures its card in CSS pixels; the region is at the window's 144 DPI.
      const shape = { viewport: { width: 220, height: 86 }, rects: [{ x: 0, y: 0, width: 220, height: 86, radius: 12 }] };
      assert.equal((await app.call(1, PAGE, 'window.set_shape', shape)).ok, true);
      // Wine carries a window region to its X window as the bounding shape.
      const [widget] = await windowsTitledVelmorane();
      let rects = [];
      for (let tries = 0; tries < 50 && rects.length <= 1; tries += 1) {
        rects = JSON.parse(execFileSync('python3', [SHAPE_HELPER, widget, 'bounding'], { encoding: 'utf8' }));
        if (rects.length <= 1) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const covers = ([x, y]) => rects.some(([rx, ry, w, h]) => x >= rx && x < rx + w && y >= ry && y < ry + h);
      assert.deepEqual([[0, 0], [2, 2], [329, 0], [0, 128], [327, 126]].filter(covers), [], 'corners in the region');
      assert.deepEqual([[165, 0], [0, 64], [329, 64], [165, 128], [18, 0], [6, 6]].filter((p) => !covers(p)), [], 'card outside the region');
      const refused = await app.call(1, PAGE, 'window.set_shape', { ...shape, rects: [{ ...shape.rects[0], radius: null }] });
      assert.equal(refused.ok, false);
    } finally {
      await app.kill();
    }
  });
});
