// The tasks window on the real binary: every action is stored in tasks.json at
// once, and the widget's bell and its calendar's dots follow; across midnight
// the statuses move on by themselves.
import {
  DEFAULT_SETTINGS_RECORD, assert, assertEqual, launch, quit, resetData, test, waitFor, writeStoreFile,
} from './harness.mjs';
import {
  openCalendar, openFromWidget, storedTasks, waitForStored, waitForWidget, withProgram, withText,
} from './lib-windows.mjs';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const TIMESTAMP = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

function seededTask(id, title, endDate) {
  return {
    id, title, endDate, completed: false, completedAt: null, createdAt: '2025-04-01T08:00:00.000Z', transferCount: 0,
  };
}

const item = (title) => `//li[contains(concat(" ", @class, " "), " task ")][.//span[@class="task__title"][.="${title}"]]`;
const tasksButton = (text) => `//button[contains(@class, "tasks__btn")][normalize-space(.)="${text}"]`;

async function click(browser, xpath) {
  await (await browser.$(xpath)).click();
}

/** What the tasks window shows: subtitle, status line, cards and the items by title. */
function tasksView(browser) {
  return browser.execute(() => {
    const text = (selector) => {
      const element = document.querySelector(selector);
      return element ? element.textContent : null;
    };
    const items = {};
    for (const li of document.querySelectorAll('.tasks__list > li')) {
      items[li.querySelector('.task__title').textContent] = {
        status: [...li.classList].find((c) => c.startsWith('task--')),
        label: li.querySelector('.task__status').textContent,
        moved: (li.querySelector('.task__moved') || {}).textContent ?? null,
        checked: li.querySelector('.task__check').checked,
        arrow: li.querySelector('.task__action') !== null,
      };
    }
    return {
      subtitle: text('.tasks__subtitle'),
      status: text('.tasks__status'),
      titleEntry: document.querySelector('.tasks__form input[type=text]').value,
      endEntry: document.querySelector('.tasks__form .tasks__input--ad').value,
      confirm: text('.modal--confirm .modal__title'),
      confirmFacts: [...document.querySelectorAll('.modal--confirm .modal__fact')]
        .map((fact) => [fact.querySelector('dt').textContent, fact.querySelector('dd').textContent]),
      detail: text('.modal:not(.modal--confirm) .modal__title'),
      items,
    };
  });
}

async function waitForView(browser, check, message, timeout) {
  let last;
  try {
    return await waitFor(browser, async () => {
      last = await tasksView(browser);
      return check(last) && last;
    }, message, timeout);
  } catch (error) {
    throw new Error(`${error.message}\n     tasks window: ${JSON.stringify(last)}`);
  }
}

/** The widget's bell and the dots of its calendar (open on Baisakh 2082), read together. */
async function waitForBell(browser, { alert, title, dots }, after) {
  const alertClass = alert && `widget__icon-btn--alert-${alert}`;
  await waitForWidget(browser, 'tasks', (w) => {
    const classes = w.bellClass.split(' ');
    const alerts = classes.filter((c) => c.startsWith('widget__icon-btn--alert-'));
    return JSON.stringify(alerts) === JSON.stringify(alertClass ? [alertClass] : [])
      && w.bellTitle === title && w.bellLabel === title
      && w.calendarTitle === 'Baisakh 2082'
      && JSON.stringify(w.dots) === JSON.stringify(dots);
  }, `after ${after} the bell should be ${alertClass ?? 'plain'} "${title}" with dots ${JSON.stringify(dots)}`);
}

async function waitForTasks(browser, check, message) {
  return waitForStored(browser, 'tasks.json', 'tasks', (list) => Array.isArray(list) && check(list),
    `${message} (have ${JSON.stringify(storedTasks())})`);
}

const LATE = 'File the quarterly return';

test('adding, moving, completing, reopening and deleting are stored at once; the bell and the calendar dots follow', async () => {
  // 2025-04-20 is Baisakh 7, 2082; the late task ends three days before, on Baisakh 4.
  const seed = [seededTask('late-1', LATE, '2025-04-17')];
  await withProgram({ fakeTime: '2025-04-20 10:00:00', tasks: seed }, async (browser) => {
    await openCalendar(browser);
    await openFromWidget(browser, 'tasks');
    await waitForBell(browser, {
      alert: 'overdue', title: 'Tasks — 1 past its end date', dots: { 4: 'calendar__dot--overdue' },
    }, 'the start');
    let view = await waitForView(browser, (v) => v.items[LATE], 'the seeded task is not listed');
    assertEqual(view.subtitle, '1 pending · 1 overdue · 0 due today', 'subtitle at the start');
    assertEqual(view.items[LATE].status, 'task--overdue', 'seeded task status');

    // Add, with runs of spaces in the title and the end date left at today.
    await (await browser.$('.tasks__form input[type=text]')).setValue('Buy   fresh  milk');
    await click(browser, tasksButton('Add'));
    const added = await waitForTasks(browser, (list) => list.length === 2, 'no second task after Add');
    const milk = added.find((task) => task.id !== 'late-1');
    assert(UUID.test(milk.id), `id ${milk.id}`);
    assert(TIMESTAMP.test(milk.createdAt), `createdAt ${milk.createdAt}`);
    assertEqual({ ...milk, id: 'x', createdAt: 'x' }, {
      id: 'x', title: 'Buy fresh milk', endDate: '2025-04-20', completed: false, completedAt: null, createdAt: 'x',
      transferCount: 0,
    }, 'added task');
    // The list follows the broadcast; the form and the status line follow the write's answer.
    view = await waitForView(browser, (v) => v.items['Buy fresh milk'] && v.status === 'Task added.',
      'the new task is not listed with "Task added."');
    assertEqual([view.titleEntry, view.endEntry], ['', '2025-04-20'], 'form after Add');
    assertEqual(view.items['Buy fresh milk'].status, 'task--today', 'new task status');
    assertEqual(view.subtitle, '2 pending · 1 overdue · 1 due today', 'subtitle after Add');
    await waitForBell(browser, {
      alert: 'overdue', title: 'Tasks — 1 past its end date',
      dots: { 4: 'calendar__dot--overdue', 7: 'calendar__dot--today' },
    }, 'Add');

    // Move: the arrow asks first; after Move the task is a day later, still overdue.
    await click(browser, `${item(LATE)}//button[contains(@class, "task__action")]`);
    view = await waitForView(browser, (v) => v.confirm, 'no confirmation for the move');
    assertEqual(view.confirm, 'Move this task to the next day?', 'confirmation title');
    assertEqual(view.confirmFacts.map(([term, text]) => [term, text.replace(/^.* · /, '')]),
      [['From', 'Baisakh 4, 2082 BS'], ['To', 'Baisakh 5, 2082 BS']], 'From and To');
    assertEqual(storedTasks().find((t) => t.id === 'late-1').transferCount, 0, 'moved before the confirmation');
    await click(browser, tasksButton('Move'));
    await waitForTasks(browser, (list) => {
      const late = list.find((t) => t.id === 'late-1');
      return late && late.endDate === '2025-04-18' && late.transferCount === 1;
    }, 'the move was not stored');
    view = await waitForView(browser, (v) => v.status === 'Moved to the next day.', 'no "Moved to the next day."');
    assertEqual([view.items[LATE].moved, view.items[LATE].status, view.confirm], ['↷1', 'task--overdue', null],
      'after Move');
    await waitForBell(browser, {
      alert: 'overdue', title: 'Tasks — 1 past its end date',
      dots: { 5: 'calendar__dot--overdue', 7: 'calendar__dot--today' },
    }, 'Move');

    // Complete: the check box asks first and stays unticked until confirmed.
    await click(browser, `${item(LATE)}//input[contains(@class, "task__check")]`);
    view = await waitForView(browser, (v) => v.confirm, 'no confirmation for completing');
    assertEqual([view.confirm, view.items[LATE].checked], ['Mark this task complete?', false], 'before confirming');
    assertEqual(storedTasks().find((t) => t.id === 'late-1').completed, false, 'completed before the confirmation');
    await click(browser, tasksButton('Complete'));
    const completed = await waitForTasks(browser, (list) => list.some((t) => t.id === 'late-1' && t.completed),
      'completing was not stored');
    assert(TIMESTAMP.test(completed.find((t) => t.id === 'late-1').completedAt), 'completedAt');
    view = await waitForView(browser, (v) => v.status === 'Task completed.', 'no "Task completed."');
    assertEqual([view.subtitle, Object.keys(view.items)], ['1 pending · 0 overdue · 1 due today', ['Buy fresh milk']],
      'after completing ("Pending" shows open tasks only)');
    await waitForBell(browser, { alert: 'due', title: 'Tasks — 1 due today', dots: { 7: 'calendar__dot--today' } },
      'completing');

    // Reopen: no confirmation.
    await click(browser, withText('button', 'tasks__chip', 'Completed'));
    view = await waitForView(browser, (v) => v.items[LATE], 'the completed task is not under "Completed"');
    assertEqual([view.items[LATE].checked, view.items[LATE].arrow], [true, false], 'completed item');
    await click(browser, `${item(LATE)}//input[contains(@class, "task__check")]`);
    await waitForTasks(browser, (list) => list.some((t) => t.id === 'late-1' && !t.completed && t.completedAt === null),
      'reopening was not stored');
    view = await waitForView(browser, (v) => v.status === 'Task reopened.', 'no "Task reopened."');
    assertEqual(view.confirm, null, 'a confirmation for reopening');
    assertEqual(view.subtitle, '2 pending · 1 overdue · 1 due today', 'subtitle after reopening');
    await waitForBell(browser, {
      alert: 'overdue', title: 'Tasks — 1 past its end date',
      dots: { 5: 'calendar__dot--overdue', 7: 'calendar__dot--today' },
    }, 'reopening');

    // Delete: two presses in the detail card.
    await click(browser, withText('button', 'tasks__chip', 'All'));
    await click(browser, `${item(LATE)}//button[contains(@class, "task__body")]`);
    view = await waitForView(browser, (v) => v.detail, 'no detail card');
    assertEqual(view.detail, LATE, 'detail card title');
    await click(browser, tasksButton('Delete'));
    await (await browser.$(tasksButton('Confirm delete'))).waitForExist({ timeout: 5000 });
    assertEqual(storedTasks().length, 2, 'deleted on the first press');
    await click(browser, tasksButton('Confirm delete'));
    await waitForTasks(browser, (list) => list.length === 1 && list[0].title === 'Buy fresh milk',
      'deleting was not stored');
    view = await waitForView(browser, (v) => v.status === 'Task deleted.', 'no "Task deleted."');
    assertEqual([Object.keys(view.items), view.detail, view.subtitle],
      [['Buy fresh milk'], null, '1 pending · 0 overdue · 1 due today'], 'after deleting');
    await waitForBell(browser, { alert: 'due', title: 'Tasks — 1 due today', dots: { 7: 'calendar__dot--today' } },
      'deleting');
  });
});

test('across midnight a task due that day turns overdue in the tasks window and on the bell, within a minute', async () => {
  const seed = [
    seededTask('due-today', 'Send the invoice', '2025-04-14'),
    seededTask('due-tomorrow', 'Water the plants', '2025-04-15'),
  ];
  await withProgram({ fakeTime: '2025-04-14 23:59:30', tasks: seed }, async (browser) => {
    await openFromWidget(browser, 'tasks');
    const before = await waitForView(browser, (v) => v.items['Send the invoice'], 'the seeded tasks are not listed');
    assertEqual([before.items['Send the invoice'].status, before.items['Water the plants'].status],
      ['task--today', 'task--upcoming'], 'statuses before midnight');
    assertEqual(before.subtitle, '2 pending · 0 overdue · 1 due today', 'subtitle before midnight');
    assertEqual(before.endEntry, '2025-04-14', 'end date entry before midnight');
    await waitForWidget(browser, 'tasks', (w) => w.bellTitle === 'Tasks — 1 due today', 'bell before midnight');

    // The window re-reads the day every 60 s, so 90 s bound the wait. The
    // end date entry follows a moment after the list, so all are awaited together.
    const after = await waitForView(browser, (v) => v.items['Send the invoice'].status === 'task--overdue'
      && v.items['Send the invoice'].label === 'Overdue' && v.items['Water the plants'].status === 'task--today'
      && v.subtitle === '2 pending · 1 overdue · 1 due today' && v.endEntry === '2025-04-15',
    'the statuses, the subtitle and the end date entry did not all move on after midnight', 90000);
    assert(after, 'after midnight');
    await waitForWidget(browser, 'tasks', (w) => w.bellTitle === 'Tasks — 1 past its end date'
      && w.bellClass.includes('widget__icon-btn--alert-overdue') && w.date === 'Baisakh 2, 2082',
    'the widget did not move past midnight', 30000);
    assertEqual(storedTasks(), seed, 'the file changed without an action');
  });
});

// Twelve tasks on the days around the real today, so the list has more rows than fit.
const TWELVE = Array.from({ length: 12 }, (_, index) => {
  const end = new Date(Date.now() + (index - 3) * 86400000);
  const key = [end.getFullYear(), end.getMonth() + 1, end.getDate()].map((part) => String(part).padStart(2, '0')).join('-');
  return seededTask(`e2e-${index}`, `Task number ${index + 1}`, key);
});

for (const [language, nepaliDisplay] of [['English', false], ['Nepali', true]]) {
  test(`at 100 % the list gets most of the window and the status chips stay on one line (${language})`, async () => {
    resetData();
    writeStoreFile('settings.json', 'settings', { ...DEFAULT_SETTINGS_RECORD, nepaliDisplay });
    writeStoreFile('tasks.json', 'tasks', TWELVE);
    const browser = await launch();
    try {
      await openFromWidget(browser, 'tasks');
      const shown = await waitFor(browser, () => browser.execute(() => {
        const chips = [...document.querySelectorAll('.tasks__chip')];
        const row = document.querySelector('.tasks__chips');
        return document.querySelectorAll('.tasks__list > li').length > 0 && {
          window: window.innerHeight,
          list: document.querySelector('.tasks__scroller').getBoundingClientRect().height,
          lines: new Set(chips.map((chip) => Math.round(chip.getBoundingClientRect().top))).size,
          hidden: row.scrollWidth - row.clientWidth,
        };
      }), 'the list did not show');
      assert(shown.list > shown.window * 0.55, `the list gets ${shown.list} of ${shown.window} px`);
      assertEqual(shown.lines, 1, 'lines of status chips');
      assert(shown.hidden <= 1, `${shown.hidden} px of the chips are scrolled out of view`);
    } finally {
      await quit(browser);
      resetData();
    }
  });
}
