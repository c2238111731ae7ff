// Tasks in BS dates on the real binary: an end date picked on the BS month
// grid or typed in Nepali digits, and a yearly task that moves to next year's
// BS date when completed.
import { setTimeout as sleep } from 'node:timers/promises';
import {
  DEFAULT_SETTINGS_RECORD, assertEqual, launch, quit, resetData, switchToLabel, test, waitFor, writeStoreFile,
} from './harness.mjs';
import { openFromWidget, storedTasks, waitForStored, withProgram } from './lib-windows.mjs';

/** Sets a field of the tasks window's form by selector, as typing would. */
async function type(browser, selector, value) {
  await browser.execute((sel, text) => {
    const input = document.querySelector(sel);
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, selector, value);
}

async function clickWhere(browser, description, find) {
  await waitFor(browser, () => browser.execute(find), `nothing to click: ${description}`);
}

async function addTitled(browser, title) {
  await type(browser, '.tasks__form input[type="text"]', title);
  await browser.execute(() => document.querySelector('.tasks__form button[type="submit"]').click());
}

test('a task picked on the BS month grid is stored on its AD day', async () => {
  // 2025-04-14 is Baisakh 1, 2082; Jestha 31, 2082 is 2025-06-14.
  await withProgram({ fakeTime: '2025-04-14 10:00:00' }, async (browser) => {
    await openFromWidget(browser, 'tasks');
    await browser.execute(() => document.querySelector('button[aria-label="Pick on the BS calendar"]').click());
    await clickWhere(browser, 'the next month', () => {
      const next = document.querySelector('.tasks__picker button[aria-label="Next month"]');
      if (next) next.click();
      return !!next;
    });
    await waitFor(browser, () => browser.execute(() => document.querySelector('.tasks__picker .calendar__title').textContent === 'Jestha 2082'),
      'the grid did not move to Jestha 2082');
    await clickWhere(browser, 'Jestha 31', () => {
      const day = [...document.querySelectorAll('.tasks__picker .calendar__day')].find((b) => b.textContent === '31');
      if (day) day.click();
      return !!day;
    });
    const fields = await browser.execute(() => [
      document.querySelector('.tasks__form .tasks__input--ad').value,
      document.querySelector('.tasks__input--bs').value,
    ]);
    assertEqual(fields, ['2025-06-14', '2082-02-31'], 'the AD and BS fields');
    await addTitled(browser, 'Pay the school fee');
    const [task] = await waitForStored(browser, 'tasks.json', 'tasks', (tasks) => tasks?.length === 1, 'no task stored');
    assertEqual([task.title, task.endDate], ['Pay the school fee', '2025-06-14'], 'the stored task');
  });
});

test('a BS date typed in Nepali digits is stored on its AD day', async () => {
  resetData();
  writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, nepaliDisplay: true });
  const browser = await launch({ fakeTime: '2025-04-14 10:00:00' });
  try {
    await openFromWidget(browser, 'tasks');
    await waitFor(browser, () => browser.execute(() => document.querySelector('.tasks__input--bs').value === '२०८२-०१-०१'),
      'the BS field does not show today in Nepali digits');
    await type(browser, '.tasks__input--bs', '२०८२-०८-२९');
    await addTitled(browser, 'Mother’s birthday');
    const [task] = await waitForStored(browser, 'tasks.json', 'tasks', (tasks) => tasks?.length === 1, 'no task stored');
    assertEqual(task.endDate, '2025-12-15', 'Mangsir 29, 2082');
  } finally {
    await quit(browser);
    resetData();
  }
});

test('a yearly task completed moves to the same BS date next year', async () => {
  // Baisakh 1: 2025-04-14 in 2082, 2026-04-14 in 2083.
  const birthday = {
    id: 'birthday', title: 'Grandfather’s birthday', endDate: '2025-04-14', completed: false, completedAt: null,
    createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0, repeat: 'yearly', anchor: '2025-04-14', completions: [],
  };
  await withProgram({ fakeTime: '2025-04-14 10:00:00', tasks: [birthday] }, async (browser) => {
    await openFromWidget(browser, 'tasks');
    await clickWhere(browser, 'the task checkbox', () => {
      const check = document.querySelector('.task__check');
      if (check) check.click();
      return !!check;
    });
    await clickWhere(browser, 'Complete', () => {
      const confirm = [...document.querySelectorAll('.tasks__btn--primary')].find((b) => b.textContent.trim() === 'Complete');
      if (confirm) confirm.click();
      return !!confirm;
    });
    const [task] = await waitForStored(browser, 'tasks.json', 'tasks',
      (tasks) => tasks?.[0]?.endDate === '2026-04-14', 'the task did not move to Baisakh 1, 2083');
    assertEqual([task.completed, task.completions.map((c) => c.occurrence)], [false, ['2025-04-14']], 'the series');
    await switchToLabel(browser, 'tasks');
    await waitFor(browser, () => browser.execute(() => document.querySelector('.task__date--bs')?.textContent === 'Baisakh 1, 2083'),
      'the list does not show the next occurrence');
    assertEqual(storedTasks().length, 1, 'tasks stored');
  });
});

test('a BS date typed just before midnight is stored as typed when added after it', async () => {
  // 2025-04-13 is the last day of BS 2081; the form is filled at 23:59:45.
  await withProgram({ fakeTime: '2025-04-13 23:59:45' }, async (browser) => {
    await openFromWidget(browser, 'tasks');
    await waitFor(browser, () => browser.execute(() => document.querySelector('.tasks__input--bs')?.value !== ''),
      'the BS field is empty');
    const typed = await browser.execute(() => document.querySelector('.tasks__input--bs').value);
    await type(browser, '.tasks__input--bs', typed);
    await waitFor(browser, () => browser.execute(() => new Date().getDate() === 14), 'midnight did not come', 30000);
    // The window's day turns within a minute of midnight.
    await sleep(65000);
    await addTitled(browser, 'Close the books');
    const [task] = await waitForStored(browser, 'tasks.json', 'tasks', (tasks) => tasks?.length === 1, 'no task stored');
    assertEqual([task.endDate, await browser.execute(() => document.querySelector('.tasks__input--bs').value)],
      ['2025-04-13', typed], 'the stored day and the BS field');
  });
}, { timeout: 240000 });
