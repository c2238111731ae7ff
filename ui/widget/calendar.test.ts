import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  GRID_ERROR_TEXT,
  buildMonthGrid,
  canShowNext,
  canShowPrevious,
  monthTitle,
  shiftMonth,
  type CalendarCell,
} from '../bsmonth';
import { dayStatusMap, footerRecord, initialViewedMonth, pendingCount, pendingCounts, pendingText } from './calendar';

afterEach(() => vi.restoreAllMocks());

const task = (endDate: string, completed = false) => ({ endDate, completed });

describe('shiftMonth', () => {
  it.each([
    [2081, 11, 1, 2082, 0],
    [2082, 0, -1, 2081, 11],
    [2082, 5, 0, 2082, 5],
    [2082, 10, 2, 2083, 0],
    [2082, 0, -13, 2080, 11],
    [2082, 3, 24, 2084, 3],
  ])('(%i, %i) by %i is (%i, %i)', (year, month, by, toYear, toMonth) => {
    expect(shiftMonth({ year, month }, by)).toEqual({ year: toYear, month: toMonth });
  });
});

describe('navigation limits', () => {
  it.each([
    [2000, 0, false, true],
    [2000, 1, true, true],
    [2001, 0, true, true],
    [2090, 11, true, false],
    [2090, 10, true, true],
    [2089, 11, true, true],
  ])('at (%i, %i) previous %s, next %s', (year, month, previous, next) => {
    expect(canShowPrevious({ year, month })).toBe(previous);
    expect(canShowNext({ year, month })).toBe(next);
  });
});

function shape(cells: CalendarCell[]) {
  const days = cells.filter((c) => c.kind === 'day');
  return {
    total: cells.length,
    leading: cells.findIndex((c) => c.kind === 'day'),
    days: days.length,
    trailing: cells.length - 1 - cells.map((c) => c.kind).lastIndexOf('day'),
  };
}

describe('buildMonthGrid', () => {
  it.each([
    ['2084 Jestha, from a Saturday', 2084, 1, { total: 42, leading: 6, days: 32, trailing: 4 }],
    ['2082 Asar, from a Sunday', 2082, 2, { total: 42, leading: 0, days: 32, trailing: 10 }],
    ['2082 Mangsir, 29 days', 2082, 7, { total: 42, leading: 1, days: 29, trailing: 12 }],
  ])('%s', (_name, year, month, expected) => {
    const grid = buildMonthGrid({ year, month });
    expect(grid.ok).toBe(true);
    expect(shape(grid.cells)).toEqual(expected);
  });

  it('numbers the days and keys them by their AD day', () => {
    const grid = buildMonthGrid({ year: 2082, month: 0 });
    const days = grid.cells.filter((c) => c.kind === 'day');
    expect(days[0]).toEqual({ kind: 'day', day: 1, key: '2025-04-14' });
    expect(days.at(-1)).toEqual({ kind: 'day', day: 31, key: '2025-05-14' });
  });

  it.each([
    [1999, 11],
    [2091, 0],
  ])('(%i, %i) outside the table is an error, logged', (year, month) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const grid = buildMonthGrid({ year, month });
    expect(grid).toEqual({ ok: false, cells: [], error: GRID_ERROR_TEXT });
    expect(log).toHaveBeenCalledWith('[calendar] could not build the month grid:', expect.any(Error));
  });
});

describe('monthTitle and the opening month', () => {
  it.each([
    [2082, 0, 'en', 'Baisakh 2082'],
    [2082, 0, 'np', 'बैशाख २०८२'],
    [2090, 11, 'en', 'Chaitra 2090'],
    [2091, 0, 'en', '—'],
  ] as const)('(%i, %i) in %s is %s', (year, month, language, title) => {
    expect(monthTitle({ year, month }, language)).toBe(title);
  });

  it.each([
    [new Date(2025, 3, 14, 10, 30), { year: 2082, month: 0 }],
    [new Date(2025, 3, 13, 23, 59), { year: 2081, month: 11 }],
    [new Date(2040, 0, 1), { year: 2000, month: 0 }],
    [new Date(1940, 0, 1), { year: 2000, month: 0 }],
  ])('opens on %s at %o', (now, month) => {
    expect(initialViewedMonth(now)).toEqual(month);
  });
});

describe('dayStatusMap', () => {
  const today = '2025-04-14';

  it('marks days with open tasks by status; completed tasks leave no mark', () => {
    const map = dayStatusMap(
      [task('2025-04-10'), task('2025-04-14'), task('2025-04-20'), task('2025-04-12', true), task('2025-05-01', true)],
      today,
    );
    expect(Object.fromEntries(map)).toEqual({
      '2025-04-10': 'overdue',
      '2025-04-14': 'today',
      '2025-04-20': 'upcoming',
    });
  });

  it('follows the day it is given', () => {
    expect(dayStatusMap([task('2025-04-14')], '2025-04-15').get('2025-04-14')).toBe('overdue');
  });
});

describe('footer', () => {
  const tasks = [task('2025-04-14'), task('2025-04-14'), task('2025-04-14', true), task('2025-04-15')];

  it('counts the open tasks ending on the day', () => {
    expect(pendingCount(tasks, '2025-04-14')).toBe(2);
    expect(pendingCount(tasks, '2025-04-15')).toBe(1);
    expect(pendingCount(tasks, '2025-04-16')).toBe(0);
  });

  it('counts every day in one pass as it counts a single day', () => {
    const counts = pendingCounts(tasks);
    for (const day of ['2025-04-14', '2025-04-15', '2025-04-16'] as const)
      expect(counts.get(day) ?? 0).toBe(pendingCount(tasks, day));
  });

  it.each([
    [0, 'en', null],
    [1, 'en', '1 task'],
    [2, 'en', '2 tasks'],
    [12, 'en', '12 tasks'],
    [0, 'np', null],
    [1, 'np', '१ काम'],
    [3, 'np', '३ काम'],
  ] as const)('%i in %s reads %s', (count, language, text) => {
    expect(pendingText(count, language)).toBe(text);
  });

  it.each([
    ['en', { weekday: 'Monday', adDate: '14 Apr 2025', pending: 2 }],
    ['np', { weekday: 'सोमबार', adDate: '14 Apr 2025', pending: 2 }],
  ] as const)('in %s gives the long weekday and the English AD date', (language, record) => {
    expect(footerRecord('2025-04-14', tasks, language)).toEqual(record);
  });

  it('has no record for a day outside the table', () => {
    expect(footerRecord('2034-04-14', tasks, 'en')).toBeNull();
    expect(footerRecord('2034-04-13', [], 'en')).toEqual({ weekday: 'Thursday', adDate: '13 Apr 2034', pending: 0 });
  });

});
