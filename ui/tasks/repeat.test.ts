import { describe, expect, it } from 'vitest';
import { BsDate, RANGE_ERROR_MESSAGE, bsMonthLengths } from '../bs';
import { dayKeyFromDate, type DayKey } from './daykey';
import {
  completeOccurrence,
  laterOccurrences,
  nextOccurrence,
  normalizeSeries,
  skipOccurrence,
  type SeriesRepeat,
} from './repeat';

const JESTHA_32_2081 = '2024-06-14';
const ASAR_32_2082 = '2025-07-16';
const KARTIK_30_2082 = '2025-11-16';
const CHAITRA_31_2081 = '2025-04-13';
const MONDAY = '2025-12-15'; // also Mangsir 29, 2082

describe('nextOccurrence', () => {
  it.each<[string, DayKey, SeriesRepeat, DayKey, DayKey]>([
    // Yearly: Jestha has 32 days in 2081 and 2084, 31 in 2082 and 2083.
    ['yearly, after on the anchor, into a shorter Jestha', JESTHA_32_2081, 'yearly', JESTHA_32_2081, '2025-06-14'],
    ['yearly, the short year after', JESTHA_32_2081, 'yearly', '2025-06-14', '2026-06-14'],
    ['yearly, back to its own 32nd', JESTHA_32_2081, 'yearly', '2026-06-14', '2027-06-15'],
    ['yearly, after long before the anchor', JESTHA_32_2081, 'yearly', '1990-01-01', JESTHA_32_2081],
    ['yearly, after the day before the anchor', JESTHA_32_2081, 'yearly', '2024-06-13', JESTHA_32_2081],
    ['yearly, after within the BS year, before the day', JESTHA_32_2081, 'yearly', '2025-04-20', '2025-06-14'],
    ['yearly, after long after the anchor', JESTHA_32_2081, 'yearly', '2033-06-01', '2033-06-14'],
    ['yearly, across the BS year end onto a 30-day Chaitra', CHAITRA_31_2081, 'yearly', CHAITRA_31_2081, '2026-04-13'],
    // Monthly: months of 32, 31, 30 and 29 days, and a BS year end.
    ['monthly, a 32nd into a 31-day month', ASAR_32_2082, 'monthly', ASAR_32_2082, '2025-08-16'],
    ['monthly, the 32nd kept a second month', ASAR_32_2082, 'monthly', '2025-08-16', '2025-09-16'],
    ['monthly, a 30th into a 29-day month', KARTIK_30_2082, 'monthly', KARTIK_30_2082, '2025-12-15'],
    ['monthly, the 30th back after the 29-day month', KARTIK_30_2082, 'monthly', '2025-12-15', '2026-01-14'],
    ['monthly, after in the middle of a month', KARTIK_30_2082, 'monthly', '2026-01-20', '2026-02-12'],
    ['monthly, across the BS year end', '2026-04-13', 'monthly', '2026-04-13', '2026-05-13'],
    ['monthly, after before the anchor', KARTIK_30_2082, 'monthly', '2025-01-01', KARTIK_30_2082],
    ['monthly, after long after the anchor', KARTIK_30_2082, 'monthly', '2034-03-20', '2034-04-13'],
    // Weekly: plain days, whatever the BS table holds.
    ['weekly, after on the anchor', MONDAY, 'weekly', MONDAY, '2025-12-22'],
    ['weekly, after the day before an occurrence', MONDAY, 'weekly', '2025-12-21', '2025-12-22'],
    ['weekly, across the AD year end', MONDAY, 'weekly', '2025-12-29', '2026-01-05'],
    ['weekly, after before the anchor', MONDAY, 'weekly', '2025-12-01', MONDAY],
    ['weekly, after long after the anchor', MONDAY, 'weekly', '2030-01-01', '2030-01-07'],
    ['weekly, beyond the BS table', MONDAY, 'weekly', '2040-01-01', '2040-01-02'],
  ])('%s', (_name, anchor, repeat, after, expected) => {
    expect(nextOccurrence(anchor, repeat, after)).toBe(expected);
  });

  it.each<[string, DayKey, SeriesRepeat, DayKey]>([
    ['yearly past Chaitra 2090', JESTHA_32_2081, 'yearly', '2033-06-14'],
    ['monthly past Chaitra 2090', KARTIK_30_2082, 'monthly', '2034-04-13'],
    ['after beyond the table', KARTIK_30_2082, 'monthly', '2035-01-01'],
    ['an anchor before the table', '1943-04-13', 'yearly', '1943-04-13'],
  ])('throws the range error: %s', (_name, anchor, repeat, after) => {
    expect(() => nextOccurrence(anchor, repeat, after)).toThrow(RANGE_ERROR_MESSAGE);
  });

  it('throws on a day that is not a day key', () => {
    expect(() => nextOccurrence('2025-02-30', 'weekly', '2025-03-01')).toThrow(RangeError);
    expect(() => nextOccurrence(MONDAY, 'weekly', '2025-13-01')).toThrow(RangeError);
  });

  // Every day of the BS table as an anchor: each later BS year holds the
  // occurrence on the anchor's day, or its month's last day when shorter.
  it('keeps a yearly series on its BS month and day in every BS year the table holds', () => {
    const faults: string[] = [];
    for (const [month, length] of bsMonthLengths[81].entries()) {
      for (let date = 1; date <= length; date += 1) {
        const anchor = dayKeyFromDate(new BsDate(2081, month, date).toAdDate());
        let occurrence = anchor;
        for (let year = 2082; year <= 2090; year += 1) {
          occurrence = nextOccurrence(anchor, 'yearly', occurrence);
          const bs = new BsDate(new Date(`${occurrence}T00:00`));
          const expected = Math.min(date, bsMonthLengths[year - 2000][month]);
          if (bs.getYear() !== year || bs.getMonth() !== month || bs.getDate() !== expected) {
            faults.push(`${anchor} in ${year}: ${bs.format('YYYY-MM-DD')}`);
          }
        }
      }
    }
    expect(faults).toEqual([]);
  });
});

const task = {
  id: 'rent',
  title: 'Pay rent',
  endDate: KARTIK_30_2082,
  completed: false,
  completedAt: null as string | null,
  createdAt: '2025-11-01T08:00:00.000Z',
  transferCount: 0,
};
const monthly = { ...task, repeat: 'monthly' as const, anchor: KARTIK_30_2082, completions: [] };
const AT = '2025-11-16T09:00:00.000Z';
const LATER = '2025-11-16T18:00:00.000Z';

describe('completeOccurrence', () => {
  it.each([
    ['on the day it is due', monthly, KARTIK_30_2082, '2025-12-15'],
    ['early', monthly, '2025-11-10', '2025-12-15'],
    ['late, onto the first occurrence after today', monthly, '2026-01-20', '2026-02-12'],
    ['late, on a day that is itself an occurrence', monthly, '2026-01-14', '2026-02-12'],
    ['after moves to the next day', { ...monthly, endDate: '2025-11-17', transferCount: 1 }, '2025-11-17', '2025-12-15'],
  ])('%s', (_name, before, today, endDate) => {
    const after = completeOccurrence(before, today, AT);
    expect(after).toEqual({
      ...before,
      endDate,
      transferCount: 0,
      completions: [{ occurrence: before.endDate, completedAt: AT }],
    });
  });

  it('twice in one day records each occurrence and moves one step each time', () => {
    const once = completeOccurrence(monthly, KARTIK_30_2082, AT);
    const twice = completeOccurrence(once, KARTIK_30_2082, LATER);
    expect(twice.endDate).toBe('2026-01-14');
    expect(twice.completed).toBe(false);
    expect(twice.completions).toEqual([
      { occurrence: KARTIK_30_2082, completedAt: AT },
      { occurrence: '2025-12-15', completedAt: LATER },
    ]);
  });

  it('completes a task that does not repeat, as before', () => {
    expect(completeOccurrence(task, KARTIK_30_2082, AT)).toEqual({ ...task, completed: true, completedAt: AT });
  });

  it('completes a weekly series at the last day a date can hold, keeping its day', () => {
    const last = { ...task, repeat: 'weekly' as const, anchor: '9999-12-28', endDate: '9999-12-28' };
    expect(completeOccurrence(last, '9999-12-28', AT)).toEqual({
      ...last,
      completed: true,
      completedAt: AT,
      completions: [{ occurrence: '9999-12-28', completedAt: AT }],
    });
  });

  it('completes a series with no occurrence left in the BS table, keeping the record', () => {
    const last = { ...monthly, endDate: '2034-04-13', anchor: '2034-04-13' };
    expect(completeOccurrence(last, '2034-04-13', AT)).toEqual({
      ...last,
      completed: true,
      completedAt: AT,
      completions: [{ occurrence: '2034-04-13', completedAt: AT }],
    });
  });
});

describe('skipOccurrence', () => {
  it('moves a series to its next occurrence without recording it done', () => {
    expect(skipOccurrence(monthly)).toEqual({ ...monthly, endDate: '2025-12-15' });
  });
  it.each([
    ['a task that does not repeat', task],
    ['the last occurrence in the table', { ...monthly, endDate: '2034-04-13' }],
  ])('gives nothing for %s', (_name, before) => {
    expect(skipOccurrence(before)).toBeUndefined();
  });
});

describe('laterOccurrences', () => {
  const weekly = { ...task, repeat: 'weekly' as const, anchor: MONDAY, endDate: MONDAY };
  it.each([
    ['a month after the current one', weekly, '2026-01-01', '2026-01-31', ['2026-01-05', '2026-01-12', '2026-01-19', '2026-01-26']],
    ['not the current occurrence nor those before it', weekly, '2025-12-01', '2025-12-31', ['2025-12-22', '2025-12-29']],
    ['a shortened BS month', monthly, '2025-12-01', '2025-12-31', ['2025-12-15']],
    ['a completed series', { ...weekly, completed: true }, '2026-01-01', '2026-01-31', []],
    ['a task that does not repeat', task, '2026-01-01', '2026-01-31', []],
    ['a range beyond the BS table', { ...monthly, endDate: '2034-04-13' }, '2034-04-14', '2034-05-31', []],
  ])('%s', (_name, series, from, to, expected) => {
    expect(laterOccurrences(series, from, to)).toEqual(expected);
  });
});

describe('normalizeSeries', () => {
  it.each([
    ['missing, as in older files', undefined, undefined, undefined, {}],
    ['none', 'none', KARTIK_30_2082, [], {}],
    ['an unknown value', 'daily', KARTIK_30_2082, [], {}],
    ['a value of another case', 'Yearly', KARTIK_30_2082, [], {}],
    ['no anchor', 'weekly', undefined, undefined, { repeat: 'weekly', anchor: '2025-12-20', completions: [] }],
    ['an invalid anchor', 'weekly', '2025-02-30', 'x', { repeat: 'weekly', anchor: '2025-12-20', completions: [] }],
    // Hostile anchors: each would move or end the series on its next completion.
    ['an anchor after the end date', 'monthly', '2099-01-01', [], { repeat: 'monthly', anchor: '2025-12-20', completions: [] }],
    ['a BS anchor outside the table', 'yearly', '1800-01-01', [], { repeat: 'yearly', anchor: '2025-12-20', completions: [] }],
    ['a weekly anchor long before', 'weekly', '1800-01-06', [], { repeat: 'weekly', anchor: '1800-01-06', completions: [] }],
    [
      'completions, the invalid ones dropped',
      'yearly',
      KARTIK_30_2082,
      [{ occurrence: '2025-11-16', completedAt: AT }, { occurrence: '2025-11-31', completedAt: AT }, { occurrence: '2025-11-16' }, 5, null],
      { repeat: 'yearly', anchor: KARTIK_30_2082, completions: [{ occurrence: '2025-11-16', completedAt: AT }] },
    ],
  ])('repeat %s', (_name, repeat, anchor, completions, expected) => {
    expect(normalizeSeries(repeat, anchor, completions, '2025-12-20')).toEqual(expected);
  });
});
