// The widget, the settings and tasks windows with axe-core and the keyboard alone,
// on the real binary: axe finds no serious or critical fault in any view (English,
// Nepali, dark), and every function is reached with real key presses, the
// focus never dropping to the page body.
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { createRequire } from 'node:module';
import {
  DEFAULT_SETTINGS_RECORD, assert, assertEqual, launch, openFromWidget, quit, resetData, switchToLabel, test,
  waitFor, writeStoreFile,
} from './harness.mjs';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

function seededTask(index) {
  const day = String(1 + (index % 28)).padStart(2, '0');
  return {
    id: `task-${index}`, title: `Task number ${index + 1}`, endDate: `2025-0${1 + (index % 9)}-${day}`,
    completed: index % 5 === 4, completedAt: index % 5 === 4 ? '2025-01-02T08:00:00.000Z' : null,
    createdAt: '2024-12-01T08:00:00.000Z', transferCount: index % 3,
    ...(index % 4 === 1 ? { repeat: 'monthly', anchor: `2025-0${1 + (index % 9)}-${day}`, completions: [] } : {}),
  };
}
const dayKey = (date) => [date.getFullYear(), date.getMonth() + 1, date.getDate()]
  .map((part) => String(part).padStart(2, '0')).join('-');
// Eighteen past tasks, one due today and one to come, so every status is on the page.
const TWENTY = [
  ...Array.from({ length: 18 }, (_, index) => seededTask(index)),
  { ...seededTask(18), endDate: dayKey(new Date()), completed: false, completedAt: null },
  { ...seededTask(19), endDate: dayKey(new Date(Date.now() + 3 * 86400000)), completed: false, completedAt: null },
];

/** Runs the program with these stored settings and tasks, then cleans up. */
async function withStored({ nepali = false, dark = false, tasks } = {}, body) {
  resetData();
  writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, nepaliDisplay: nepali });
  if (tasks) writeStoreFile('tasks.json', 'tasks', tasks);
  // GTK's dark variant is what WebKitGTK reports as prefers-color-scheme: dark.
  const browser = await launch({ wrapper: dark ? ['/usr/bin/env', 'GTK_THEME=Adwaita:dark'] : [] });
  try {
    await body(browser);
  } finally {
    await quit(browser);
    resetData();
  }
}

/** The serious and critical findings of axe over the page as it is now, one line each. */
async function axeFindings(browser) {
  await browser.execute(`if (!window.axe) { ${AXE} }`);
  const found = await browser.executeAsync((done) => {
    window.axe.run(document, { resultTypes: ['violations'] }).then(
      (result) => done(result.violations
        .filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .flatMap((v) => v.nodes.map((node) => `${v.id} (${v.impact}): ${node.target.join(' ')} — ${node.failureSummary}`))),
      (error) => done([`axe failed: ${error}`]),
    );
  });
  return found;
}

async function expectClean(browser, view) {
  const found = await axeFindings(browser);
  assertEqual(found, [], `axe in ${view}`);
}

async function clickSelector(browser, selector) {
  await (await browser.$(selector)).click();
}

async function checkScheme(browser, dark) {
  const matches = await browser.execute(() => matchMedia('(prefers-color-scheme: dark)').matches);
  assertEqual(matches, dark, 'the page’s colour scheme');
}

for (const variant of [{ name: 'English' }, { name: 'Nepali', nepali: true }, { name: 'dark', dark: true }]) {
  test(`axe finds nothing serious in each settings tab (${variant.name})`, async () => {
    await withStored(variant, async (browser) => {
      await openFromWidget(browser, 'settings');
      await checkScheme(browser, Boolean(variant.dark));
      assertEqual(await browser.execute(() => document.documentElement.lang), variant.nepali ? 'ne' : 'en', 'lang');
      await expectClean(browser, 'the Settings tab');
      await clickSelector(browser, '#settings-tab-about');
      await waitFor(browser, () => browser.execute(() => document.querySelector('.settings__about') !== null),
        'the About tab did not show');
      await expectClean(browser, 'the About tab');
    });
  });

  test(`axe finds nothing serious in the tasks window, its cards and its picker (${variant.name})`, async () => {
    await withStored(variant, async (browser) => {
      await openFromWidget(browser, 'tasks');
      await expectClean(browser, 'the empty tasks window');
    });
    await withStored({ ...variant, tasks: TWENTY }, async (browser) => {
      await openFromWidget(browser, 'tasks');
      await checkScheme(browser, Boolean(variant.dark));
      await browser.execute(() => document.querySelectorAll('.tasks__chip')[5].click());
      await expectClean(browser, 'the list of 20 tasks');
      await clickSelector(browser, '.tasks__form .task__action');
      await expectClean(browser, 'the picker');
      await browser.keys(['Escape']);
      // A repeating task's card, its delete question, its edit form, then the confirmation over it.
      await clickSelector(browser, '.tasks__list li[data-position="1"] .task__body');
      await expectClean(browser, 'the detail card');
      await clickSelector(browser, '.modal__actions .tasks__btn--quiet:last-child');
      await expectClean(browser, 'the delete question');
      await browser.keys(['Escape']);
      await clickSelector(browser, '.modal__actions .tasks__btn:first-child');
      await expectClean(browser, 'the edit form');
      await browser.keys(['Escape']);
      await clickSelector(browser, '.modal__actions .tasks__btn--primary');
      await expectClean(browser, 'the confirmation');
    });
  }, { timeout: 240000 });
}

/** What has the focus: its tag, role, name and class, or "body". */
function focused(browser) {
  return browser.execute(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'body';
    const name = element.getAttribute('aria-label') || element.id || (element.textContent || '').trim().slice(0, 30);
    return `${element.tagName.toLowerCase()}${element.type ? `[${element.type}]` : ''} ${name} .${element.className}`;
  });
}

async function tabThrough(browser, presses) {
  const seen = [];
  for (let i = 0; i < presses; i++) {
    await browser.keys(['Tab']);
    seen.push(await focused(browser));
  }
  return seen;
}

test('the settings window by keyboard: every control, the tabs by arrow keys, Escape closes it', async () => {
  await withStored({}, async (browser) => {
    await openFromWidget(browser, 'settings');
    const seen = await tabThrough(browser, 40);
    assert(!seen.includes('body'), `the focus reached the body:\n${seen.join('\n')}`);
    for (const wanted of ['background-colour-code', 'text-colour-code', 'radio', 'range', 'Reset appearance', 'Close']) {
      assert(seen.some((line) => line.includes(wanted)), `Tab never reached ${wanted}:\n${seen.join('\n')}`);
    }
    // Typed colour: stored as the widget's background.
    await (await browser.$('#background-colour-code')).setValue('#336699');
    await waitFor(browser, () => browser.execute(() => document.querySelector('.settings__color').value === '#336699'),
      `the typed colour did not reach the colour input (${await browser.execute(
        () => `${document.querySelector('#background-colour-code').value} ${document.querySelector('.settings__color').value}`)})`);

    await (await browser.$('#settings-tab-settings')).click();
    await browser.keys(['ArrowRight']);
    assertEqual(await browser.execute(() => document.activeElement.id), 'settings-tab-about', 'focus after →');
    assert(await browser.execute(() => document.querySelector('[role=tabpanel]').getAttribute('aria-labelledby') === 'settings-tab-about'),
      'the panel did not follow the tab');
    // Ctrl + plus zooms the page; Ctrl + 0 puts it back.
    await browser.keys(['Control', '=']);
    assertEqual(await browser.execute(() => document.documentElement.style.zoom), '1.1', 'zoom after Ctrl +');
    await browser.keys(['Control', '0']);
    assertEqual(await browser.execute(() => document.documentElement.style.zoom), '1', 'zoom after Ctrl 0');
    await browser.execute(() => setTimeout(() => document.activeElement.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })), 100));
    await switchToLabel(browser, 'main');
    await waitFor(browser, async () => {
      const handles = await browser.getWindowHandles();
      return handles.length === 1;
    }, 'Escape did not close the settings window');
  });
});

test('the tasks window by keyboard: add, open, move through and close a card, never leaving the focus on the body', async () => {
  await withStored({ tasks: TWENTY.slice(0, 3) }, async (browser) => {
    await openFromWidget(browser, 'tasks');
    await (await browser.$('.tasks__form input[type="text"]')).click();
    await browser.keys([...'Buy milk', 'Enter']);
    await waitFor(browser, () => browser.execute(() => document.querySelector('.tasks__status').textContent === 'Task added.'),
      'Enter did not add the task');

    // Into the list, down a row, and open its card with Enter on the row's button.
    await browser.execute(() => document.querySelector('.tasks__list li[tabindex="0"]').focus());
    await browser.keys(['ArrowDown']);
    assertEqual(await browser.execute(() => document.activeElement.dataset.position), '1', 'row after ↓');
    const steps = [];
    for (let i = 0; i < 4 && !(steps.at(-1) ?? '').includes('task__body'); i++) {
      await browser.keys(['Tab']);
      steps.push(await focused(browser));
    }
    assert(steps.at(-1).includes('task__body') && steps.at(-1).includes('Task number 2'),
      `Tab from the row went to:\n${steps.join('\n')}`);
    await browser.keys(['Enter']);
    await waitFor(browser, () => browser.execute(() => document.querySelector('[role=dialog]') !== null), 'no card');
    const inCard = await browser.execute(() => document.querySelector('[role=dialog]').contains(document.activeElement));
    assert(inCard, 'the card did not take the focus');
    const seen = await tabThrough(browser, 12);
    const outside = await browser.execute(() => !document.querySelector('[role=dialog]').contains(document.activeElement));
    assert(!outside && !seen.includes('body'), `Tab left the card:\n${seen.join('\n')}`);
    await browser.keys(['Escape']);
    await waitFor(browser, () => browser.execute(() => document.querySelector('[role=dialog]') === null), 'Escape kept the card');
    await waitFor(browser, async () => (await focused(browser)) !== 'body', 'the focus dropped to the body after Escape');

    // Complete from the row's checkbox: the confirmation, Enter, and the focus stays in the window's controls.
    await browser.execute(() => document.querySelector('.tasks__list li[tabindex="0"] .task__check').focus());
    await browser.keys(['Space']);
    await waitFor(browser, () => browser.execute(() => document.querySelector('[role=dialog]') !== null), 'no confirmation');
    await browser.keys(['Enter']);
    await waitFor(browser, () => browser.execute(() => document.querySelector('[role=dialog]') === null), 'Enter kept the card');
    await waitFor(browser, async () => (await focused(browser)) !== 'body', 'the focus dropped to the body after Complete');
  });
});

/** Elements whose own content is wider than their box, and whether the page scrolls sideways. */
function clipped(browser, selectors) {
  return browser.execute((list) => {
    const cut = [];
    const width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width + 1) {
      // Name the outermost elements that reach past the window's edge.
      const widest = [...document.body.querySelectorAll('*')]
        .map((element) => [element.getBoundingClientRect().right, `${element.tagName}.${element.className}`])
        .sort((a, b) => b[0] - a[0])
        .slice(0, 4);
      cut.push(`the page scrolls sideways (${document.documentElement.scrollWidth} > ${width}): ${JSON.stringify(widest)}`);
    }
    for (const selector of list) {
      for (const element of document.querySelectorAll(selector)) {
        if (element.scrollWidth > element.clientWidth + 1) cut.push(`${selector}: ${element.scrollWidth} > ${element.clientWidth}`);
      }
    }
    return cut;
  }, selectors);
}

async function zoomTo200(browser) {
  for (let i = 0; i < 5; i++) await browser.keys(['Control', '=']);
  assertEqual(await browser.execute(() => document.documentElement.style.zoom), '2', 'zoom');
}

test('at 200 % both windows reflow: nothing is cut, nothing scrolls sideways', async () => {
  await withStored({ nepali: false, tasks: TWENTY.slice(0, 5) }, async (browser) => {
    await openFromWidget(browser, 'settings');
    await zoomTo200(browser);
    assertEqual(await clipped(browser, ['.settings__time', '.settings__btn', '.settings__tab', '.settings__hex']), [], 'settings');
    await switchToLabel(browser, 'main');
    await openFromWidget(browser, 'tasks');
    await zoomTo200(browser);
    assertEqual(await clipped(browser, ['.tasks__input', '.tasks__btn', '.tasks__chip']), [], 'tasks');
  });
});

for (const variant of [{ name: 'English' }, { name: 'Nepali', nepali: true }, { name: 'dark', dark: true }]) {
  test(`axe finds nothing serious in the widget at rest, hovered and with its calendar open, every mark on (${variant.name})`, async () => {
    resetData();
    writeStoreFile('settings.json', 'settings', {
      ...DEFAULT_SETTINGS_RECORD, nepaliDisplay: Boolean(variant.nepali), showAdInCalendar: true, showTithiInCalendar: true,
    });
    writeStoreFile('tasks.json', 'tasks', TWENTY);
    const browser = await launch({ wrapper: variant.dark ? ['/usr/bin/env', 'GTK_THEME=Adwaita:dark'] : [] });
    try {
      await waitFor(browser, () => browser.execute(() => document.querySelector('.widget__date') !== null), 'no widget');
      await expectClean(browser, 'the widget at rest');
      // Hovered: the card turns opaque and the buttons take their full colour.
      await browser.execute(() => document.querySelector('#root > .widget')
        .dispatchEvent(new PointerEvent('pointerover', { bubbles: true })));
      await browser.execute(() => document.querySelector('#root > .widget')
        .dispatchEvent(new PointerEvent('pointerenter')));
      await waitFor(browser, () => browser.execute(
        () => document.querySelector('#root > .widget').style.getPropertyValue('--widget-bg').endsWith(', 1)')),
      'the widget did not take its hover look');
      // The card's colour fades in (0.22 s): axe reads the colours as they end.
      await sleep(500);
      await expectClean(browser, 'the widget hovered');
      await waitFor(browser, () => browser.execute(
        (want) => document.documentElement.lang === want, variant.nepali ? 'ne' : 'en'), 'the page is not marked in its language');
      await browser.execute(() => document.querySelector('.widget__date').click());
      await waitFor(browser, () => browser.execute(
        () => document.querySelector('.calendar__tithi') !== null && document.querySelector('.calendar__day[title]') !== null,
      ), 'the calendar has no marks', 30_000);
      // The panel rises in (0.18 s, its opacity from 0): axe reads it once it is up.
      await sleep(500);
      await expectClean(browser, 'the widget with its calendar open');
    } finally {
      await quit(browser);
      resetData();
    }
  });
}
