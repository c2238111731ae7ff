// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Language } from '../bs';
import type { Task } from '../tasks';
import { MonthCalendarPanel } from './MonthCalendarPanel';

afterEach(cleanup);

function task(endDate: string, completed = false): Task {
  return { id: `${endDate}-${completed}`, title: 't', endDate, completed, completedAt: null, createdAt: '', transferCount: 0 };
}

// BS 2082 Baisakh 1 is Monday, AD 2025-04-14.
const NOW = new Date(2025, 3, 14, 10, 30);
const TASKS = [
  task('2025-04-10'), // Chaitra 28, 2081: overdue
  task('2025-04-14'),
  task('2025-04-20'), // Baisakh 7
  task('2025-04-16', true), // Baisakh 3, completed only
];

type ShowProps = { now?: Date; language?: Language; tasks?: Task[]; zone?: 'local' | 'nepal'; showAd?: boolean };

function show(props: ShowProps = {}) {
  const onClose = vi.fn();
  const view = render(
    <MonthCalendarPanel
      now={props.now ?? NOW}
      language={props.language ?? 'en'}
      tasks={props.tasks ?? TASKS}
      onClose={onClose}
      zone={props.zone}
      showAd={props.showAd}
    />,
  );
  const $ = (selector: string) => view.container.querySelector(selector);
  const $$ = (selector: string) => [...view.container.querySelectorAll(selector)];
  const day = (text: string) => $$('.calendar__day').find((cell) => cell.firstChild?.textContent === text) as HTMLElement;
  return { view, onClose, $, $$, day };
}

describe('MonthCalendarPanel', () => {
  it('shows a titled six-week grid of the current month', () => {
    const { $, $$ } = show();
    const panel = screen.getByRole('region', { name: 'Nepali calendar' });
    expect(panel.className).toBe('calendar');
    // Header and footer sit inside the panel's section, so they are no page landmarks.
    expect(panel.querySelector(':scope > header')?.className).toBe('calendar__header');
    expect(panel.querySelector(':scope > footer')?.className).toBe('calendar__footer');
    expect($('.calendar__title-bs')?.textContent).toBe('Baisakh 2082');
    expect($$('.calendar__weekday').map((c) => c.textContent)).toEqual(['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
    expect($$('.calendar__weekday--rest').map((c) => c.textContent)).toEqual(['Sat']);
    const cells = $$('.calendar__grid .calendar__cell');
    expect(cells).toHaveLength(42);
    // Baisakh 1, 2082 is a Monday: one blank before, 31 days, 10 blanks after.
    expect(cells[0]?.tagName).toBe('SPAN');
    expect(cells[0]?.textContent).toBe('');
    expect(cells[1]?.firstChild?.textContent).toBe('1');
    expect($$('.calendar__day')).toHaveLength(31);
  });

  it('marks today, the rest days and the days with open tasks', () => {
    const { $$, day } = show();
    expect(day('1').className).toBe('calendar__cell calendar__day calendar__day--today');
    expect($$('.calendar__day--rest').map((c) => c.firstChild?.textContent)).toEqual(['6', '13', '20', '27']);
    // The blank cell in column 6 of the last row carries no rest class.
    const cells = $$('.calendar__grid .calendar__cell');
    expect(cells[41]?.className).toBe('calendar__cell');
    expect(day('1').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--today');
    expect(day('7').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--upcoming');
    expect(day('3').querySelector('.calendar__dot')).toBeNull();
    expect($$('.calendar__dot')).toHaveLength(2);
  });

  it('shows the overdue dot in the previous month', () => {
    const { day } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect(screen.getByText('Chaitra 2081')).toBeTruthy();
    expect(day('28').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--overdue');
    expect(day('28').querySelector('.calendar__dot')?.getAttribute('aria-hidden')).toBe('true');
  });

  it('tells today in the footer until a day is picked, and toggles the pick', () => {
    const { $, day } = show();
    expect($('.calendar__footer-date')?.textContent).toBe('Monday · 14 Apr 2025');
    expect($('.calendar__footer-tasks')?.textContent).toBe('1 task');

    fireEvent.click(day('6'));
    expect(day('6').className).toBe('calendar__cell calendar__day calendar__day--selected calendar__day--rest');
    expect(day('6').getAttribute('aria-selected')).toBe('true');
    expect($('.calendar__footer-date')?.textContent).toBe('Saturday · 19 Apr 2025');
    expect($('.calendar__footer-tasks')).toBeNull();

    fireEvent.click(day('7'));
    expect(day('6').getAttribute('aria-selected')).toBe('false');
    expect($('.calendar__footer-date')?.textContent).toBe('Sunday · 20 Apr 2025');
    expect($('.calendar__footer-tasks')?.textContent).toBe('1 task');

    fireEvent.click(day('3'));
    expect($('.calendar__footer-date')?.textContent).toBe('Wednesday · 16 Apr 2025');
    expect($('.calendar__footer-tasks')).toBeNull();

    fireEvent.click(day('3'));
    expect($('.calendar__day--selected')).toBeNull();
    expect($('.calendar__footer-date')?.textContent).toBe('Monday · 14 Apr 2025');
  });

  it('keeps the pick while navigating; the title returns to today and clears it', () => {
    const { $, day } = show();
    fireEvent.click(day('7'));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect($('.calendar__title-bs')?.textContent).toBe('Asar 2082');
    expect($('.calendar__footer-date')?.textContent).toBe('Sunday · 20 Apr 2025');

    fireEvent.click(screen.getByTitle('Go to the current month'));
    expect($('.calendar__title-bs')?.textContent).toBe('Baisakh 2082');
    expect($('.calendar__day--selected')).toBeNull();
    expect($('.calendar__footer-date')?.textContent).toBe('Monday · 14 Apr 2025');
  });

  it('speaks Nepali names and digits, with the AD date in English', () => {
    const tasks = [task('2025-04-14'), task('2025-04-14'), task('2025-04-14')];
    const { $, $$ } = show({ language: 'np', tasks });
    expect($('.calendar__title-bs')?.textContent).toBe('बैशाख २०८२');
    expect($$('.calendar__weekday')[0]?.textContent).toBe('आइत');
    expect($('.calendar__day--today')?.firstChild?.textContent).toBe('१');
    expect($('.calendar__footer-date')?.textContent).toBe('सोमबार · 14 Apr 2025');
    expect($('.calendar__footer-tasks')?.textContent).toBe('३ काम');
  });

  it.each([
    ['opens on Baisakh 2000 when today is outside the table', new Date(2040, 0, 1), 'Baisakh 2000', true, false],
    ['stops at Chaitra 2090', new Date(2034, 3, 13), 'Chaitra 2090', false, true],
  ])('%s', (_name, now, title, previousDisabled, nextDisabled) => {
    const { $ } = show({ now });
    expect($('.calendar__title-bs')?.textContent).toBe(title);
    expect((screen.getByRole('button', { name: 'Previous month' }) as HTMLButtonElement).disabled).toBe(previousDisabled);
    expect((screen.getByRole('button', { name: 'Next month' }) as HTMLButtonElement).disabled).toBe(nextDisabled);
  });

  it('outside the table: the footer tells of the month shown, and the title stays put', () => {
    const { $, day } = show({ now: new Date(2040, 0, 1) });
    expect($('.calendar__footer-date')?.textContent).toBe('Wednesday · 14 Apr 1943');
    expect($('.calendar__day--today')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByTitle('Go to the current month'));
    expect($('.calendar__title-bs')?.textContent).toBe('Jestha 2000');
    fireEvent.click(day('1'));
    expect($('.calendar__footer-date')?.textContent).toBe('Friday · 14 May 1943');
  });

  it('closes with its button and with Escape, and stops listening when gone', () => {
    const { view, onClose } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Close the calendar' }));
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
    view.unmount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('follows a new day without losing the month or the pick', () => {
    const { view, $, day } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(day('5'));
    view.rerender(
      <MonthCalendarPanel now={new Date(2025, 3, 15, 0, 0, 1)} language="en" tasks={TASKS} onClose={() => undefined} />,
    );
    expect($('.calendar__title-bs')?.textContent).toBe('Jestha 2082');
    expect($('.calendar__day--selected')?.firstChild?.textContent).toBe('5');
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect($('.calendar__day--today')?.firstChild?.textContent).toBe('2');
    // The task of Baisakh 1 is overdue now.
    expect(day('1').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--overdue');
  });
});

describe('MonthCalendarPanel with AD days', () => {
  it('puts the AD day in each day cell, the AD month in place of its 1st, and the span in the header', () => {
    const { $, $$, day } = show({ showAd: true });
    const ad = (text: string) =>
      [day(text).querySelector('.calendar__ad-month'), day(text).querySelector('.calendar__ad')]
        .map((label) => label?.textContent)
        .join(' ')
        .trim();
    expect($$('.calendar__ad')).toHaveLength(30);
    expect($$('.calendar__ad-month')).toHaveLength(1);
    expect(['1', '2', '17', '18', '31'].map(ad)).toEqual(['14', '15', '30', 'May', '14']);
    expect($('.calendar__title-ad')?.textContent).toBe('Apr – May 2025');
    expect(day('1').querySelector('.calendar__ad')?.getAttribute('aria-hidden')).toBe('true');
    expect(day('18').querySelector('.calendar__ad-month')?.getAttribute('aria-hidden')).toBe('true');
    // The BS day stays the cell's first text, and its dot stays.
    expect(day('1').firstChild?.textContent).toBe('1');
    expect(day('1').querySelector('.calendar__dot')).not.toBeNull();
  });

  it('keeps English AD labels in the Nepali display, and the header in Nepali', () => {
    const { $, day } = show({ showAd: true, language: 'np' });
    expect($('.calendar__day--today .calendar__ad')?.textContent).toBe('14');
    expect(day('१८').querySelector('.calendar__ad-month')?.textContent).toBe('May');
    expect($('.calendar__title-ad')?.textContent).toBe('अप्रिल – मे २०२५');
  });

  it('shows none when off', () => {
    const { $$ } = show();
    expect($$('.calendar__ad')).toHaveLength(0);
  });
});

describe('MonthCalendarPanel in Nepal time', () => {
  let savedZone: string | undefined;
  beforeAll(() => {
    savedZone = process.env.TZ;
    process.env.TZ = 'America/New_York';
  });
  afterAll(() => {
    if (savedZone === undefined) delete process.env.TZ;
    else process.env.TZ = savedZone;
  });

  // 20:00 on 13 April in New York is 05:45 on 14 April, Baisakh 1, 2082, in Nepal.
  const eightPm = () => new Date(2025, 3, 13, 20, 0);
  const tasks = () => [task('2025-04-13'), task('2025-04-14')];

  it("opens on Nepal's month and marks Nepal's today; task dots keep local days", () => {
    const { $, day } = show({ now: eightPm(), tasks: tasks(), zone: 'nepal' });
    expect($('.calendar__title-bs')?.textContent).toBe('Baisakh 2082');
    expect($('.calendar__day--today')?.firstChild?.textContent).toBe('1');
    // Due on 14 April, tomorrow on this computer: upcoming, not due today.
    expect(day('1').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--upcoming');
    expect($('.calendar__footer-date')?.textContent).toBe('Monday · 14 Apr 2025');
    expect($('.calendar__footer-tasks')?.textContent).toBe('1 task');
  });

  it('in local time shows the computer\'s own day', () => {
    const { $, day } = show({ now: eightPm(), tasks: tasks() });
    expect($('.calendar__title-bs')?.textContent).toBe('Chaitra 2081');
    expect($('.calendar__day--today')?.firstChild?.textContent).toBe('31');
    expect(day('31').querySelector('.calendar__dot')?.className).toBe('calendar__dot calendar__dot--today');
    expect($('.calendar__footer-date')?.textContent).toBe('Sunday · 13 Apr 2025');
  });
});

describe('MonthCalendarPanel for the keyboard and a screen reader', () => {
  it('is a grid of weeks under named weekday headers, each day named in full, today marked', async () => {
    const { $, day } = show();
    const grid = screen.getByRole('grid', { name: 'Baisakh 2082, Apr – May 2025' });
    expect(screen.getAllByRole('columnheader').map((h) => h.getAttribute('aria-label'))).toEqual([
      'Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday',
    ]);
    // A header row and six weeks.
    expect(grid.querySelectorAll('[role="row"]')).toHaveLength(7);
    // Its festivals come once they are reckoned.
    await waitFor(() =>
      expect(day('1').querySelector('.visually-hidden')?.textContent).toBe(
        'Baisakh 1, 2082, Monday, 14 Apr 2025, today, New Year · public holiday, 1 task',
      ),
    );
    expect(day('2').querySelector('.visually-hidden')?.textContent).toBe('Baisakh 2, 2082, Tuesday, 15 Apr 2025');
    // The cell is named by that text alone: the number the eye sees is hidden from the reader.
    expect(screen.getByRole('gridcell', { name: 'Baisakh 2, 2082, Tuesday, 15 Apr 2025' })).toBe(day('2'));
    expect(day('1').getAttribute('aria-current')).toBe('date');
    expect(day('2').getAttribute('aria-current')).toBeNull();
    // One tab stop: today.
    expect($('[data-day][tabindex="0"]')).toBe(day('1'));
  });

  it.each([
    { key: 'ArrowRight', from: '1', to: '2', footer: 'Tuesday · 15 Apr 2025' },
    { key: 'ArrowDown', from: '1', to: '8', footer: 'Monday · 21 Apr 2025' },
    { key: 'ArrowUp', from: '9', to: '2', footer: 'Tuesday · 15 Apr 2025' },
    { key: 'End', from: '1', to: '6', footer: 'Saturday · 19 Apr 2025' },
    { key: 'Home', from: '4', to: '31', footer: 'Sunday · 13 Apr 2025' },
  ])('$key from Baisakh $from goes to $to, and the footer follows', ({ key, from, to, footer }) => {
    const { $, day } = show();
    day(from).focus();
    fireEvent.keyDown(day(from), { key });
    expect(document.activeElement?.firstChild?.textContent).toBe(to);
    expect($('[data-day][tabindex="0"]')).toBe(document.activeElement);
    expect($('.calendar__footer-date')?.textContent).toBe(footer);
  });

  it('moves into the next month past its end and by Page Down, and picks with Enter', () => {
    const { $, day } = show();
    day('1').focus();
    fireEvent.keyDown(day('1'), { key: 'ArrowLeft' });
    expect($('.calendar__title-bs')?.textContent).toBe('Chaitra 2081');
    expect(document.activeElement?.textContent?.startsWith('31')).toBe(true);
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: 'PageDown' });
    expect($('.calendar__title-bs')?.textContent).toBe('Baisakh 2082');
    // Chaitra 2081 has 31 days; Baisakh 31 is the same day a month on.
    expect(document.activeElement).toBe(day('31'));
    fireEvent.click(document.activeElement as HTMLElement);
    expect(day('31').getAttribute('aria-selected')).toBe('true');
  });
});
