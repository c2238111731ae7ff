// The month calendar panel of the widget on the real binary, on 2025-04-14
// (Baisakh 1, 2082, a Monday).
import { setTimeout as sleep } from 'node:timers/promises';
import { assert, assertEqual, test, waitFor } from './harness.mjs';
import { clickOn, parkPointer, waitForGeometry, widgetWindow, withWidget, xdotool } from './lib-widget.mjs';

const TODAY = '2025-04-14';

function task(title, endDate, completed = false) {
  return {
    id: `e2e-${title}`,
    title,
    endDate,
    completed,
    completedAt: completed ? '2025-04-10T08:00:00.000Z' : null,
    createdAt: '2025-04-01T08:00:00.000Z',
    transferCount: 0,
  };
}

// Due today, finished, upcoming; the finished one leaves no dot.
const TASKS = [task('due', TODAY), task('done', '2025-04-16', true), task('later', '2025-04-20')];

function panelState(browser) {
  return browser.execute(() => {
    const panel = document.querySelector('.widget__panel .calendar');
    if (!panel) return null;
    const text = (selector) => {
      const element = panel.querySelector(selector);
      return element ? element.textContent : null;
    };
    const dayText = (cell) => cell.firstChild.textContent;
    const cells = [...panel.querySelectorAll('.calendar__grid .calendar__cell')];
    const dots = {};
    for (const cell of cells) {
      const dot = cell.querySelector('.calendar__dot');
      if (dot) dots[dayText(cell)] = [...dot.classList].filter((c) => c !== 'calendar__dot');
    }
    return {
      title: text('.calendar__title-bs'),
      cells: cells.length,
      leadingBlanks: cells.findIndex((cell) => cell.classList.contains('calendar__day')),
      days: cells.filter((cell) => cell.classList.contains('calendar__day')).length,
      today: [...panel.querySelectorAll('.calendar__day--today')].map(dayText),
      weekdays: [...panel.querySelectorAll('.calendar__weekday')].map((cell) => cell.textContent),
      dots,
      footerDate: text('.calendar__footer-date'),
      footerTasks: text('.calendar__footer-tasks'),
      expanded: document.querySelector('.widget__date').getAttribute('aria-expanded'),
    };
  });
}

async function waitForTitle(browser, title) {
  return waitFor(browser, async () => {
    const state = await panelState(browser);
    return state && state.title === title && state;
  }, `the calendar title did not become ${title}`);
}

const LANGUAGES = [
  {
    language: 'English',
    nepaliDisplay: false,
    title: 'Baisakh 2082',
    next: 'Jestha 2082',
    previous: 'Chaitra 2081',
    first: '1',
    dots: { 1: ['calendar__dot--today'], 7: ['calendar__dot--upcoming'] },
    weekdays: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
    footerDate: 'Monday · 14 Apr 2025',
    footerTasks: '1 task',
    nextMonth: 'Next month',
    previousMonth: 'Previous month',
  },
  {
    language: 'Nepali',
    nepaliDisplay: true,
    title: 'बैशाख २०८२',
    next: 'जेठ २०८२',
    previous: 'चैत्र २०८१',
    first: '१',
    dots: { '१': ['calendar__dot--today'], '७': ['calendar__dot--upcoming'] },
    weekdays: ['आइत', 'सोम', 'मंगल', 'बुध', 'बिहि', 'शुक्र', 'शनि'],
    footerDate: 'सोमबार · 14 Apr 2025',
    footerTasks: '१ काम',
    nextMonth: 'अर्को महिना',
    previousMonth: 'अघिल्लो महिना',
  },
];

for (const row of LANGUAGES) {
  test(`${row.language}: the panel shows this month with today marked, steps through the months and closes on Escape`, async () => {
    await withWidget({ fakeTime: `${TODAY} 10:00:00`, settings: { nepaliDisplay: row.nepaliDisplay }, tasks: TASKS },
      async (browser) => {
        await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
        await waitFor(browser, () => browser.execute(
          (nepali) => document.querySelector('.widget').classList.contains('widget--nepali') === nepali,
          row.nepaliDisplay,
        ), 'the stored language did not apply');
        await clickOn(browser, '.widget__date');
        const opened = await waitForTitle(browser, row.title);
        // Baisakh 2082 begins on a Monday and has 31 days.
        assertEqual(
          { cells: opened.cells, leadingBlanks: opened.leadingBlanks, days: opened.days, today: opened.today },
          { cells: 42, leadingBlanks: 1, days: 31, today: [row.first] },
          'the grid',
        );
        assertEqual(opened.weekdays, row.weekdays, 'weekday row');
        assertEqual(opened.dots, row.dots, 'dots');
        assertEqual([opened.footerDate, opened.footerTasks], [row.footerDate, row.footerTasks], 'footer');
        assertEqual(opened.expanded, 'true', 'aria-expanded while open');
        await waitForGeometry(browser, { width: 248, height: 406, y: 40 }, 'size while open');

        await clickOn(browser, `.calendar__nav[aria-label="${row.nextMonth}"]`);
        const next = await waitForTitle(browser, row.next);
        assertEqual([next.cells, next.today, next.dots], [42, [], {}], 'next month');
        await clickOn(browser, `.calendar__nav[aria-label="${row.previousMonth}"]`);
        await waitForTitle(browser, row.title);
        await clickOn(browser, `.calendar__nav[aria-label="${row.previousMonth}"]`);
        const previous = await waitForTitle(browser, row.previous);
        assertEqual(previous.cells, 42, 'cells of the previous month');
        await clickOn(browser, '.calendar__title');
        await waitForTitle(browser, row.title);

        // A key press from the keyboard, to the focused widget window.
        xdotool('windowfocus', '--sync', widgetWindow().id);
        xdotool('key', 'Escape');
        await waitFor(browser, async () => (await panelState(browser)) === null, 'Escape did not close the panel');
        await waitForGeometry(browser, { width: 220, height: 86 }, 'size after Escape');
        const expanded = await browser.execute(() => document.querySelector('.widget__date').getAttribute('aria-expanded'));
        assertEqual(expanded, 'false', 'aria-expanded after Escape');
      });
  });
}

test('the close button closes the panel, and the next opening starts on today\'s month again', async () => {
  await withWidget({ fakeTime: `${TODAY} 10:00:00` }, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await clickOn(browser, '.widget__date');
    await waitForTitle(browser, 'Baisakh 2082');
    // Clicks land at screen points: let the window finish growing first
    // (from y 40 there is no room above, so the panel opens downward).
    await waitForGeometry(browser, { width: 248, height: 406, y: 40 }, 'size while open');
    await clickOn(browser, '.calendar__nav[aria-label="Next month"]');
    await waitForTitle(browser, 'Jestha 2082');
    await clickOn(browser, '.calendar__nav--close');
    await waitFor(browser, async () => (await panelState(browser)) === null, 'the close button did not close the panel');
    await waitForGeometry(browser, { width: 220, height: 86 }, 'size after closing');
    await clickOn(browser, '.widget__date');
    const again = await waitForTitle(browser, 'Baisakh 2082');
    assert(again.today.length === 1, `today marked ${JSON.stringify(again.today)}`);
  });
});

test('from the keyboard: the arrows walk the days and months, the footer follows, Enter picks a day', async () => {
  await withWidget({ fakeTime: `${TODAY} 10:00:00`, tasks: TASKS }, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await clickOn(browser, '.widget__date');
    await waitForTitle(browser, 'Baisakh 2082');
    parkPointer();
    xdotool('windowfocus', '--sync', widgetWindow().id);
    // Today's cell is the grid's one tab stop.
    await browser.execute(() => document.querySelector('[role="grid"] [tabindex="0"]').focus());
    const focused = () => browser.execute(() => ({
      label: document.activeElement.querySelector('.visually-hidden')?.textContent,
      footer: document.querySelector('.calendar__footer-date').textContent,
      title: document.querySelector('.calendar__title-bs').textContent,
    }));
    await waitFor(browser, async () => (await focused()).label ===
      'Baisakh 1, 2082, Monday, 14 Apr 2025, today, New Year · public holiday, 1 task', "today's name", 30_000);
    xdotool('key', 'Right');
    await waitFor(browser, async () => (await focused()).footer === 'Tuesday · 15 Apr 2025', 'Right did not move a day');
    // The focus moves after a render: a key pressed in between goes to the day it leaves.
    await sleep(300);
    xdotool('key', 'Down');
    await waitFor(browser, async () => (await focused()).footer === 'Tuesday · 22 Apr 2025', 'Down did not move a week');
    await sleep(300);
    xdotool('key', 'Next');
    await waitFor(browser, async () => (await focused()).title === 'Jestha 2082', 'Page Down did not move a month');
    await sleep(300);
    xdotool('key', 'Return');
    await waitFor(browser, () => browser.execute(
      () => document.activeElement.getAttribute('aria-selected') === 'true'), 'Enter did not pick the day');
    assertEqual((await focused()).label.startsWith('Jestha 9, 2082'), true, 'the day picked');
  });
});
