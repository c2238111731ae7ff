// The settings window on the real binary: every control is stored in
// settings.json at once and the widget follows it, launch at login writes the
// XDG autostart entry, the About links and the data folder reach the desktop's default handler and
// Close closes only this window.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import {
  DEFAULT_SETTINGS_RECORD as DEFAULTS, assert, assertEqual, dataFolder, switchToLabel, test, waitFor, x11Window,
} from './harness.mjs';
import { installDefaultHandler } from './lib-desktop.mjs';
import {
  autostartEntryPath, openFromWidget, openLabels, setInputValue, storedSettings,
  waitForStored, waitForWidget, widgetState, withProgram, withText, x11Mapped,
} from './lib-windows.mjs';


const choice = (text) => withText('label', 'settings__choice', text);
const toggleBox = (text) => `${withText('label', 'settings__row--toggle', text)}//input[@type="checkbox"]`;
const colourInput = (text) => `${withText('div', 'settings__colour-row', text)}//input[@type="color"]`;
const button = (text) => withText('button', 'settings__btn', text);

async function click(browser, xpath) {
  const element = await browser.$(xpath);
  await element.click();
}

/**
 * Presses a button that closes its own window. The press runs after the
 * script has answered, as WebDriver's own click would fail once the window is
 * gone.
 */
async function pressClosing(browser, xpath) {
  const found = await browser.execute((expression) => {
    const element = document.evaluate(expression, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
      .singleNodeValue;
    if (element) setTimeout(() => element.click(), 100);
    return element !== null;
  }, xpath);
  assert(found, `nothing at ${xpath}`);
}

/** Closes the settings window with its Close button and returns to the widget once it has gone. */
async function closeSettings(browser) {
  await pressClosing(browser, button('Close'));
  await waitFor(browser, () => !x11Mapped('Velmorane Settings'), 'the settings window is still on screen');
  await switchToLabel(browser, 'main');
  await waitFor(browser, async () => JSON.stringify(await openLabels(browser)) === '["main"]',
    'the host still lists the settings window');
}

async function statusLine(browser) {
  return browser.execute(() => (document.querySelector('.settings__status') || {}).textContent ?? null);
}

async function waitForSize(browser, width, height) {
  return waitFor(browser, () => {
    const window = x11Window('Velmorane');
    return window && window.width === width && window.height === height && window;
  }, `the widget window is not ${width} × ${height}`);
}

const DEVANAGARI_ONLY = /^[०-९]{2}:[०-९]{2}$/;

// Each step builds on the ones before it: the stored record must hold them all.
const CONTROL_STEPS = [
  {
    control: 'layout "Horizontal"',
    act: (b) => click(b, choice('Horizontal')),
    change: { layout: 'horizontal' },
    widget: (w) => w.rootClass.split(' ').includes('widget--horizontal'),
    size: [330, 40],
  },
  {
    control: '"Show the day before the date"',
    act: (b) => click(b, toggleBox('Show the day before the date')),
    change: { showWeekday: true },
    widget: (w) => w.date === 'Mon, Baisakh 1, 2082',
    size: [374, 40],
  },
  {
    control: 'time format "24-hour"',
    act: (b) => click(b, choice('24-hour')),
    change: { timeFormat: '24' },
    widget: (w) => /^15:3\d$/.test(w.time) && w.meridiem === '',
  },
  {
    control: '"Nepali display"',
    act: (b) => click(b, toggleBox('Nepali display')),
    change: { nepaliDisplay: true },
    widget: (w) => DEVANAGARI_ONLY.test(w.time) && w.time.startsWith('१५:३')
      && w.rootClass.split(' ').includes('widget--nepali') && !/[0-9]/.test(w.date) && /[०-९]/.test(w.date),
  },
  {
    // From here on the window itself speaks Nepali.
    control: '"Hourly chime", in Nepali',
    act: (b) => click(b, toggleBox('हरेक घण्टाको घण्टी')),
    change: { hourlySpeaking: true },
  },
  {
    control: '"Background colour"',
    act: (b) => setInputValue(b, colourInput('पृष्ठभूमिको रङ'), '#336699'),
    change: { backgroundColor: '#336699' },
    widget: (w) => w.background === 'rgba(51, 102, 153, 0.65)',
  },
  {
    control: '"Text colour"',
    act: (b) => setInputValue(b, colourInput('अक्षरको रङ'), '#ffcc00'),
    change: { foregroundColor: '#ffcc00' },
    widget: (w) => w.foreground === '#ffcc00',
  },
  {
    control: '"Reset appearance" (keeps the clock, weekday, language and chime)',
    act: (b) => click(b, button('रूप पहिलेकै बनाउनुहोस्')),
    change: { backgroundColor: '#1e1e2e', foregroundColor: '#f5f5f5', backgroundOpacity: 0.65, layout: 'default' },
    widget: (w) => w.rootClass.split(' ').includes('widget--default') && w.background === 'rgba(30, 30, 46, 0.65)'
      && w.foreground === '#f5f5f5' && DEVANAGARI_ONLY.test(w.time),
    size: [220, 86],
    status: 'रूप पहिलेकै बनाइयो।',
  },
  {
    control: '"Nepali display" off',
    act: (b) => click(b, toggleBox('नेपाली देखावट')),
    change: { nepaliDisplay: false },
    widget: (w) => /^15:3\d$/.test(w.time) && !w.rootClass.includes('widget--nepali')
      && w.date === 'Mon, Baisakh 1, 2082',
  },
];

test('each settings control is stored in settings.json at once and the widget follows it', async () => {
  await withProgram({ fakeTime: '2025-04-14 15:30:00' }, async (browser) => {
    await openFromWidget(browser, 'settings');
    let expected = { ...DEFAULTS };
    for (const step of CONTROL_STEPS) {
      expected = { ...expected, ...step.change };
      await step.act(browser);
      const want = expected;
      await waitForStored(browser, 'settings.json', 'settings',
        (record) => record && sameRecord(record, want),
        `after ${step.control} expected ${JSON.stringify(want)}, have ${JSON.stringify(storedSettings())}`);
      if (step.widget) {
        await waitForWidget(browser, 'settings', step.widget, `the widget did not follow ${step.control}`);
      }
      if (step.size) await waitForSize(browser, ...step.size);
      if (step.status) assertEqual(await statusLine(browser), step.status, `status after ${step.control}`);
    }
  });
});

function sameRecord(a, b) {
  return Object.keys(b).every((key) => a[key] === b[key]) && Object.keys(a).length === Object.keys(b).length;
}

function alphaOf(rgba) {
  const match = /^rgba\(30, 30, 46, ([0-9.]+)\)$/.exec(rgba ?? '');
  return match ? Number(match[1]) : null;
}

test('each opacity slider step is stored and sets the widget\'s background alpha; a quick run ends on its last step', async () => {
  await withProgram({ fakeTime: '2025-04-14 10:00:00' }, async (browser) => {
    await openFromWidget(browser, 'settings');
    const slider = '//input[@type="range" and contains(@class, "settings__range")]';
    for (const [value, shown] of [[0.6, '0.60'], [0.55, '0.55'], [0.05, '0.05'], [1, '1.00'], [0, '0.00']]) {
      await setInputValue(browser, slider, value);
      assertEqual(await browser.execute(() => document.querySelector('.settings__value').textContent), shown,
        `value shown for ${value}`);
      await waitForStored(browser, 'settings.json', 'settings', (r) => r && r.backgroundOpacity === value,
        `backgroundOpacity ${value} (have ${JSON.stringify(storedSettings())})`);
      await waitForWidget(browser, 'settings', (w) => alphaOf(w.background) === value,
        `the widget's background alpha is not ${value}`);
    }
    // A drag: many steps without waiting, each a write of its own.
    const run = [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45];
    for (const value of run) await setInputValue(browser, slider, value);
    await waitForStored(browser, 'settings.json', 'settings', (r) => r && r.backgroundOpacity === 0.45,
      `backgroundOpacity after the run (have ${JSON.stringify(storedSettings())})`);
    const widget = await waitForWidget(browser, 'settings', (w) => alphaOf(w.background) === 0.45,
      'the widget did not end on the last step');
    assertEqual(widget.background, 'rgba(30, 30, 46, 0.45)', 'background');
    const stored = storedSettings();
    assertEqual(stored, { ...DEFAULTS, backgroundOpacity: 0.45 }, 'the other members stay');
  });
});

test('"Run on startup" writes the XDG autostart entry for this executable and unticking removes it', async () => {
  await withProgram({}, async (browser) => {
    const entry = autostartEntryPath();
    assert(!existsSync(entry), 'an autostart entry before the test');
    await openFromWidget(browser, 'settings');
    const box = toggleBox('Run on startup');
    assertEqual(await (await browser.$(box)).isSelected(), false, 'ticked at first');

    await click(browser, box);
    await waitFor(browser, () => existsSync(entry), `no ${entry}`);
    const text = readFileSync(entry, 'utf8');
    const exec = /^Exec=(.*)$/m.exec(text);
    assertEqual(exec && exec[1], `"${process.env.VELMORANE_BIN}"`, 'Exec line');
    assert(/^\[Desktop Entry\]$/m.test(text) && /^Type=Application$/m.test(text), `entry:\n${text}`);
    assert(!/^(Hidden=true|X-GNOME-Autostart-enabled=false)$/m.test(text), `entry switched off:\n${text}`);
    execFileSync('desktop-file-validate', [entry]);
    await waitForStored(browser, 'settings.json', 'settings', (r) => r && r.runOnStartup === true, 'runOnStartup true');
    await waitFor(browser, async () => (await statusLine(browser)) === 'Added to the programs started at login.', 'status after ticking');
    assertEqual(await (await browser.$(box)).isSelected(), true, 'ticked');

    await click(browser, box);
    await waitFor(browser, () => !existsSync(entry), 'the entry is still there');
    await waitForStored(browser, 'settings.json', 'settings', (r) => r && r.runOnStartup === false, 'runOnStartup false');
    await waitFor(browser, async () => (await statusLine(browser)) === 'Removed from the programs started at login.',
      'status after unticking');
    assertEqual(await (await browser.$(box)).isSelected(), false, 'unticked');

    // The entry, not the stored value, decides the box when the window opens.
    writeFileSync(entry, text);
    await closeSettings(browser);
    await openFromWidget(browser, 'settings');
    assertEqual(await (await browser.$(box)).isSelected(), true, 'ticked by an entry made outside');
    assertEqual(storedSettings().runOnStartup, false, 'stored before any change');
  });
});

test('on Linux no text of the settings window or its About tab speaks of Windows', async () => {
  await withProgram({}, async (browser) => {
    await openFromWidget(browser, 'settings');
    const settingsText = await browser.execute(() => document.body.innerText);
    assert(settingsText.includes('Launch Velmorane when you log in'), `settings tab:\n${settingsText}`);
    await click(browser, withText('button', 'settings__tab', 'About'));
    const aboutText = await waitFor(browser, () => browser.execute(
      () => document.querySelector('.settings__about') && document.body.innerText,
    ), 'the About tab did not show');
    assert(aboutText.includes('a voice already installed on this computer') && aboutText.includes('your own data folder'),
      `About tab:\n${aboutText}`);
    assertEqual(`${settingsText}\n${aboutText}`.match(/Windows|AppData/g), null, 'Windows words');
  });
});

test('the About tab shows version 1.0.1; its links and the data folder reach the default handler, not the web view', async () => {
  const handler = installDefaultHandler();
  try {
    await withProgram({}, async (browser) => {
      await openFromWidget(browser, 'settings');
      await click(browser, withText('button', 'settings__tab', 'About'));
      const read = (term) => browser.execute((wanted) => {
        const terms = [...document.querySelectorAll('.settings__about-list dt')];
        const found = terms.find((dt) => dt.textContent === wanted);
        const text = found && found.nextElementSibling.textContent;
        return text && text !== '…' ? text : null;
      }, term);
      assertEqual(await waitFor(browser, () => read('Version'), 'no version on the About tab'), '1.0.1', 'version');
      const folder = await waitFor(browser, () => read('Folder'), 'no data folder on the About tab');
      assertEqual(folder, dataFolder(), 'the data folder shown');
      const links = await browser.$$('a.settings__link');
      const targets = [];
      for (const link of links) targets.push(await link.getAttribute('href'));
      assert(targets.length >= 6 && targets.every((t) => t.startsWith('https://')), `links ${JSON.stringify(targets)}`);
      const page = await browser.getUrl();
      // The first two links are enough to show the path; the rest are the same element.
      for (const [index, link] of [...links].slice(0, 2).entries()) {
        await link.click();
        await waitFor(browser, () => handler.calls().length === index + 1,
          `the handler did not get ${targets[index]} (got ${JSON.stringify(handler.calls())})`);
      }
      assertEqual(handler.calls(), targets.slice(0, 2).map((target) => [target]), 'addresses opened');
      await click(browser, button('Open the data folder'));
      await waitFor(browser, () => handler.calls().length === 3, 'the data folder was not opened');
      const [opened] = handler.calls()[2];
      assert([`file://${folder}`, folder].includes(opened.replace(/\/$/, '')), `opened ${opened} for ${folder}`);
      assertEqual(await browser.getUrl(), page, 'the settings window navigated');
    });
  } finally {
    handler.remove();
  }
});

test('Close closes the settings window only; the gear opens it again', async () => {
  await withProgram({}, async (browser) => {
    await openFromWidget(browser, 'settings');
    assertEqual(await openLabels(browser), ['main', 'settings'], 'open windows');
    await waitFor(browser, () => x11Mapped('Velmorane Settings'), 'no settings window on screen');
    await closeSettings(browser);
    assert(x11Window('Velmorane'), 'the widget went away');
    assert((await widgetState(browser)).rootClass, 'the widget stopped drawing');
    await openFromWidget(browser, 'settings');
    assertEqual(await openLabels(browser), ['main', 'settings'], 'open windows after reopening');
  });
});
