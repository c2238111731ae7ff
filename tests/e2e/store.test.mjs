// The store files through the real host: settings.json as the settings window
// writes it and the widget reads it back, a damaged file, one store shared by
// every window, refused names, the settings broadcast, and tasks.json as the
// tasks window writes it.
import {
  existsSync, mkdirSync, readdirSync, readFileSync, renameSync, symlinkSync, writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  DEFAULT_SETTINGS_RECORD as DEFAULTS, assert, assertEqual, invoke, launch, quit, recordEvents, switchToLabel, test,
  waitFor,
} from './harness.mjs';
import {
  clickInPage, dataFile, dataFolder, openFromWidget, readJsonFile, resetData, scratch, shownWindow,
} from './lib-desktop.mjs';


/** The file's text is exactly its JSON object with a two-space indent. */
function assertPrettyObject(name) {
  const text = readFileSync(dataFile(name), 'utf8');
  const value = JSON.parse(text);
  assert(value && typeof value === 'object' && !Array.isArray(value), `${name} holds no JSON object`);
  assertEqual(text.replace(/\n$/, ''), JSON.stringify(value, null, 2), `${name} layout`);
  return value;
}

/** Chooses an option of the settings window's radio groups, as a click would. */
async function choose(browser, name, value) {
  await switchToLabel(browser, 'settings');
  await waitFor(browser, () => browser.execute((n) => !!document.querySelector(`input[name="${n}"]`), name),
    `the settings window shows no ${name} choice`);
  await clickInPage(browser, `input[name="${name}"][value="${value}"]`);
}

function storedSettings() {
  return existsSync(dataFile('settings.json')) ? readJsonFile('settings.json').settings : undefined;
}

async function widgetSize() {
  return waitFor(null, () => shownWindow('main'), 'the widget is not on screen');
}

test('a layout chosen in the settings window is saved pretty-printed and the widget starts with it next time', async () => {
  resetData();
  let browser = await launch();
  try {
    assertEqual(existsSync(dataFolder()), false, 'data folder before any save');
    await openFromWidget(browser, 'settings');
    await choose(browser, 'layout', 'horizontal');
    await waitFor(null, () => storedSettings()?.layout === 'horizontal', 'settings.json did not get the layout');
    const file = assertPrettyObject('settings.json');
    assertEqual(Object.keys(file), ['settings'], 'members of the file');
    assertEqual(Object.keys(file.settings).sort(), Object.keys(DEFAULTS).sort(), 'members of the record');
    assertEqual(file.settings, { ...DEFAULTS, layout: 'horizontal' }, 'stored record');
    // The widget follows the broadcast in the same run.
    await waitFor(null, () => {
      const w = shownWindow('main');
      return w && w.width === 330 && w.height === 40;
    }, 'the widget did not take the horizontal size');
    await quit(browser);

    browser = await launch();
    const widget = await waitFor(null, () => {
      const w = shownWindow('main');
      return w && w.width === 330 && w.height === 40 && w;
    }, `after a restart the widget is not 330 × 40 (${JSON.stringify(shownWindow('main'))})`);
    assertEqual([widget.x, widget.y], [40, 40], 'place after a restart');
    assert(await browser.execute(() => !!document.querySelector('.widget--horizontal')), 'the widget view is not horizontal');
  } finally {
    await quit(browser);
    resetData();
  }
});

test('a settings.json that is not JSON opens as the defaults and is kept aside under a name of its own', async () => {
  resetData();
  mkdirSync(dataFolder(), { recursive: true });
  // Cut off mid-way: a reader that took what it could would see "horizontal".
  const broken = '{\n  "settings": {\n    "layout": "horizontal",\n    "timeFormat": "24"';
  writeFileSync(dataFile('settings.json'), broken);
  const browser = await launch();
  try {
    const widget = await widgetSize();
    assertEqual([widget.width, widget.height], [220, 86], 'widget size with a broken file');
    await openFromWidget(browser, 'settings');
    const checked = await browser.execute(() => [...document.querySelectorAll('input[type="radio"]:checked')]
      .map((input) => `${input.name}=${input.value}`).sort());
    assertEqual(checked, ['layout=default', 'placement=above', 'timeFormat=12'], 'choices shown');
    const copies = readdirSync(dataFolder()).filter((name) => name.startsWith('settings.json.damaged-'));
    assertEqual(copies.length, 1, `damaged copies in ${readdirSync(dataFolder())}`);
    assertEqual(readFileSync(dataFile(copies[0]), 'utf8'), broken, 'the damaged copy');

    await choose(browser, 'timeFormat', '24');
    await waitFor(null, () => storedSettings()?.timeFormat === '24', 'settings.json was not written');
    assertEqual(assertPrettyObject('settings.json'), { settings: { ...DEFAULTS, timeFormat: '24' } }, 'settings.json');
    assertEqual(readFileSync(dataFile(copies[0]), 'utf8'), broken, 'the damaged copy after a save');
  } finally {
    await quit(browser);
    resetData();
  }
});

/** Store operations from the page in the current window; fails on a rejection. */
async function storeOp(browser, op, args) {
  const answer = await invoke(browser, `store.${op}`, args);
  assert(answer.ok, `store.${op} ${JSON.stringify(args)}: ${answer.message}`);
  return answer.value;
}

test('two windows share one store: a value set in one is read in the other before any save', async () => {
  resetData();
  const browser = await launch();
  try {
    // A long delay, so nothing reaches the disk by itself during the case.
    const open = () => storeOp(browser, 'load', { path: 'shared.json', autoSave: 60000 });
    await switchToLabel(browser, 'main');
    const inMain = await open();
    await storeOp(browser, 'set', { rid: inMain, key: 'probe', value: { from: 'main' } });
    await openFromWidget(browser, 'settings');
    const inSettings = await open();
    assertEqual(await storeOp(browser, 'get', { rid: inSettings, key: 'probe' }), [{ from: 'main' }, true], 'read in settings');
    await storeOp(browser, 'set', { rid: inSettings, key: 'probe', value: { from: 'settings' } });
    await switchToLabel(browser, 'main');
    assertEqual(await storeOp(browser, 'get', { rid: inMain, key: 'probe' }), [{ from: 'settings' }, true], 'read in main');
    assertEqual(existsSync(dataFile('shared.json')), false, 'shared.json before a save');
    await storeOp(browser, 'save', { rid: inMain });
    assertEqual(assertPrettyObject('shared.json'), { probe: { from: 'settings' } }, 'shared.json after the save');
  } finally {
    await quit(browser);
    resetData();
  }
});

test('store names that are absolute or lead out of the data folder are refused', async () => {
  resetData();
  const outside = scratch('outside');
  mkdirSync(dataFolder(), { recursive: true });
  symlinkSync(outside.folder, path.join(dataFolder(), 'elsewhere'));
  const browser = await launch();
  try {
    const refused = [
      path.join(outside.folder, 'absolute.json'),
      '../escape.json',
      `../${path.basename(dataFolder())}/inside-by-a-detour.json`,
      'nested/../../escape.json',
      '..',
      '.',
      '',
      'elsewhere/through-a-link.json',
    ];
    for (const name of refused) {
      const answer = await invoke(browser, 'store.load', { path: name, autoSave: 0 });
      assertEqual(answer.ok, false, `store.load of "${name}" answered ${JSON.stringify(answer)}`);
      assert(answer.message.length > 0, `no message for "${name}"`);
    }
    // A plain name in the same window still works and writes inside the folder.
    const rid = await storeOp(browser, 'load', { path: 'plain.json', autoSave: 0 });
    await storeOp(browser, 'set', { rid, key: 'k', value: 1 });
    await storeOp(browser, 'save', { rid });
    assertEqual(readJsonFile('plain.json'), { k: 1 }, 'plain.json');
    await sleep(300);
    assertEqual(readdirSync(outside.folder), [], 'files written outside the data folder');
    assertEqual(existsSync(path.join(path.dirname(dataFolder()), 'escape.json')), false, 'escape.json beside the folder');
  } finally {
    await quit(browser);
    outside.remove();
    resetData();
  }
});

test('a settings write reaches every window as "settings-changed" with the stored record', async () => {
  resetData();
  const browser = await launch();
  try {
    await openFromWidget(browser, 'settings');
    await openFromWidget(browser, 'tasks');
    await recordEvents(browser, ['main', 'settings', 'tasks'], 'settings-changed');
    await choose(browser, 'timeFormat', '24');
    const expected = { ...DEFAULTS, timeFormat: '24' };
    for (const label of ['main', 'settings', 'tasks']) {
      await switchToLabel(browser, label);
      await waitFor(browser, () => browser.execute(() => window.__received.length > 0), `nothing reached ${label}`);
      await sleep(200);
      assertEqual(await browser.execute(() => window.__received), [['settings-changed', expected]], `events in ${label}`);
    }
    assertEqual(storedSettings(), expected, 'stored record');
  } finally {
    await quit(browser);
    resetData();
  }
});

const TIMESTAMP = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
const TASK_TYPES = {
  id: 'string',
  title: 'string',
  endDate: 'string',
  completed: 'boolean',
  completedAt: 'string|null',
  createdAt: 'string',
  transferCount: 'number',
};

function jsonType(value) {
  return value === null ? 'null' : typeof value;
}

/** Types a title and an end date into the tasks window's form and presses Add. */
async function addThroughForm(browser, title, endDate) {
  const input = await browser.$('.tasks__form input[type="text"]');
  await input.setValue(title);
  if (endDate) {
    await browser.execute((value) => {
      const date = document.querySelector('.tasks__form .tasks__input--ad');
      date.value = value;
      date.dispatchEvent(new Event('input', { bubbles: true }));
    }, endDate);
  }
  await (await browser.$('.tasks__form button[type="submit"]')).click();
}

function storedTasks() {
  return existsSync(dataFile('tasks.json')) ? readJsonFile('tasks.json').tasks : undefined;
}

test('tasks added and completed in the tasks window are stored in tasks.json as JSON readers expect', async () => {
  resetData();
  const browser = await launch({ fakeTime: '2025-04-14 10:00:00' });
  try {
    await openFromWidget(browser, 'tasks');
    await addThroughForm(browser, '  Water \u00a0 the   plants ');
    await waitFor(null, () => storedTasks()?.length === 1, 'tasks.json did not get the first task');
    await addThroughForm(browser, 'Pay rent', '2025-04-20');
    await waitFor(null, () => storedTasks()?.length === 2, 'tasks.json did not get the second task');

    // Complete the task due today; the window asks first.
    await waitFor(browser, () => browser.execute(() => document.querySelectorAll('.task__check').length === 2),
      'the list does not show both tasks');
    await browser.execute(() => {
      const row = [...document.querySelectorAll('.task')].find((li) => li.textContent.includes('Water the plants'));
      if (!row) throw new Error(`rows: ${[...document.querySelectorAll('.task')].map((li) => li.textContent).join(' | ')}`);
      row.querySelector('.task__check').click();
    });
    await waitFor(browser, () => browser.execute(() => {
      const confirm = [...document.querySelectorAll('.tasks__btn--primary')].find((b) => b.textContent.trim() === 'Complete');
      if (confirm) confirm.click();
      return !!confirm;
    }), 'no confirmation to complete the task');
    await waitFor(null, () => storedTasks()?.some((t) => t.completed), 'the completion was not stored');

    const file = assertPrettyObject('tasks.json');
    assertEqual(Object.keys(file), ['tasks'], 'members of the file');
    assert(Array.isArray(file.tasks), 'tasks is no array');
    for (const task of file.tasks) {
      assertEqual(Object.keys(task).sort(), Object.keys(TASK_TYPES).sort(), `members of ${JSON.stringify(task)}`);
      for (const [member, types] of Object.entries(TASK_TYPES)) {
        assert(types.split('|').includes(jsonType(task[member])), `${member} of ${JSON.stringify(task)}`);
      }
      assert(Number.isInteger(task.transferCount), `transferCount of ${task.title}`);
      assert(TIMESTAMP.test(task.createdAt) && task.createdAt.length === 24, `createdAt ${task.createdAt}`);
      assert(task.completedAt === null || (TIMESTAMP.test(task.completedAt) && task.completedAt.length === 24),
        `completedAt ${task.completedAt}`);
      assert(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(task.id), `id ${task.id}`);
    }
    const [open, done] = file.tasks;
    // Open tasks come first in the stored order.
    assertEqual({ ...open, id: undefined, createdAt: undefined },
      { title: 'Pay rent', endDate: '2025-04-20', completed: false, completedAt: null, transferCount: 0 }, 'open task');
    assertEqual({ ...done, id: undefined, createdAt: undefined, completedAt: undefined },
      { title: 'Water the plants', endDate: '2025-04-14', completed: true, transferCount: 0 }, 'completed task');
    assert(done.createdAt.startsWith('2025-04-1') && done.completedAt >= done.createdAt,
      `timestamps ${done.createdAt} / ${done.completedAt}`);
  } finally {
    await quit(browser);
    resetData();
  }
});

test("a second copy's task written to the file is kept when this copy adds one", async () => {
  // What a copy started anyway beside this one does: it writes the whole
  // list, by replacing the file, while this copy still holds the older one.
  const seeded = (id, title) => ({
    id, title, endDate: '2025-04-20', completed: false, completedAt: null, createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0,
  });
  resetData();
  mkdirSync(dataFolder(), { recursive: true });
  writeFileSync(dataFile('tasks.json'), JSON.stringify({ tasks: [seeded('a', 'Old task')] }, null, 2));
  const browser = await launch({ fakeTime: '2025-04-14 10:00:00' });
  try {
    await openFromWidget(browser, 'tasks');
    await waitFor(browser, () => browser.execute(() => document.body.textContent.includes('Old task')), 'the list was not read');
    const temporary = `${dataFile('tasks.json')}.other-copy`;
    writeFileSync(temporary, JSON.stringify({ tasks: [seeded('a', 'Old task'), seeded('b', 'From the other copy')] }, null, 2));
    renameSync(temporary, dataFile('tasks.json'));
    await browser.execute(() => {
      const input = document.querySelector('.tasks__form input[type="text"]');
      input.value = 'Mine';
      input.dispatchEvent(new Event('input', { bubbles: true }));
      document.querySelector('.tasks__form button[type="submit"]').click();
    });
    await waitFor(null, () => readJsonFile('tasks.json').tasks.length === 3, 'the file does not hold both copies\' tasks');
    const titles = readJsonFile('tasks.json').tasks.map((t) => t.title).sort();
    assertEqual(titles, ['From the other copy', 'Mine', 'Old task'], 'the stored titles');
    // This copy's window now shows the other copy's task too.
    await waitFor(browser, () => browser.execute(() => document.body.textContent.includes('From the other copy')),
      "the window does not show the other copy's task");
  } finally {
    await quit(browser);
    resetData();
  }
});
