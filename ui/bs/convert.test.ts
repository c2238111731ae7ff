import { afterAll, describe, expect, it } from 'vitest';
import { adToDayNumber } from './adToDayNumber';
import { bsToDayNumber } from './bsToDayNumber';
import { BsDate } from './BsDate';
import { convertAdToBs } from './convertAdToBs';
import { convertBsToAd } from './convertBsToAd';
import { dayNumberToAd } from './dayNumberToAd';
import { dayNumberToBs } from './dayNumberToBs';
import { RANGE_ERROR_MESSAGE } from './errors';
import { bsMonthLengths } from './monthLengths';
import { totalDays } from './spans';
import type { DateRecord, YearMonthDate } from './types';

const rangeError = new Error(RANGE_ERROR_MESSAGE);
const record = (year: number, month: number, date: number, day: number): DateRecord => ({
  year,
  month,
  date,
  day,
});

describe('AD to BS', () => {
  it.each([
    { ad: [1943, 3, 14], bs: record(2000, 0, 1, 3) },
    { ad: [2034, 3, 13], bs: record(2090, 11, 30, 4) },
    { ad: [2024, 3, 13], bs: record(2081, 0, 1, 6) },
    { ad: [2025, 3, 14], bs: record(2082, 0, 1, 1) },
    { ad: [2000, 0, 1], bs: record(2056, 8, 17, 6) },
  ])('AD $ad.0-$ad.1-$ad.2 is BS $bs.year-$bs.month-$bs.date', (row) => {
    const [year, month, date] = row.ad;
    const bs = row.bs;
    const pair = convertAdToBs(new Date(year, month, date, 13, 30));
    expect(pair.bs).toEqual(bs);
    expect(pair.ad).toEqual({ year, month, date, day: bs.day });
  });

  it.each([
    ['1943-04-13', new Date(1943, 3, 13, 23, 59, 59)],
    ['1900-01-01', new Date(1900, 0, 1)],
    ['2034-04-14', new Date(2034, 3, 14)],
    ['2100-01-01', new Date(2100, 0, 1)],
    // Date.UTC would read year 68 as 1968, which lies inside the table.
    ['AD 0068-06-01', new Date(new Date(2000, 5, 1).setFullYear(68))],
    ['an invalid date', new Date(Number.NaN)],
  ])('%s is out of range', (_, point) => {
    expect(() => convertAdToBs(point)).toThrow(rangeError);
  });
});

describe('BS to AD', () => {
  it.each([
    { input: [2081, 12, 1], bs: record(2082, 0, 1, 1), ad: [2025, 3, 14] },
    { input: [2082, -1, 1], bs: record(2081, 11, 1, 5), ad: [2025, 2, 14] },
    { input: [2082, -13, 1], bs: record(2080, 11, 1, 4), ad: [2024, 2, 14] },
    { input: [2082, 0, 0], bs: record(2081, 11, 31, 0), ad: [2025, 3, 13] },
    { input: [2082, 0, 32], bs: record(2082, 1, 1, 4), ad: [2025, 4, 15] },
    { input: [2000, 0, 1], bs: record(2000, 0, 1, 3), ad: [1943, 3, 14] },
    { input: [2090, 11, 30], bs: record(2090, 11, 30, 4), ad: [2034, 3, 13] },
  ])('BS $input.0-$input.1-$input.2 is $bs.year-$bs.month-$bs.date on AD $ad.0-$ad.1-$ad.2', (row) => {
    const [year, month, date] = row.input;
    const [adYear, adMonth, adDate] = row.ad;
    const pair = convertBsToAd(year, month, date);
    expect(pair.bs).toEqual(row.bs);
    expect(pair.ad).toEqual(record(adYear, adMonth, adDate, row.bs.day));
  });

  it.each([
    [2000, 0, 0],
    [2090, 11, 31],
    [2090, 12, 1],
    // Year 1999 is outside the table even though month 12 would bring it back.
    [1999, 12, 1],
    [2091, -1, 1],
    [2000, -1, 31],
    [2082, 0, 1.5],
    [Number.NaN, 0, 1],
  ])('(%d, %d, %d) is out of range', (year, month, date) => {
    expect(() => convertBsToAd(year, month, date)).toThrow(rangeError);
    expect(() => bsToDayNumber(year, month, date)).toThrow(rangeError);
  });
});

describe('day numbers', () => {
  it.each([0, -1, totalDays + 1, 1.5])('dayNumberToBs(%d) names the boundaries', (n) => {
    expect(() => dayNumberToBs(n)).toThrow(
      new Error('The epoch difference is not within the boundaries 1 - 33238'),
    );
  });

  it.each([
    [1943, 3, 13, 0],
    [1943, 3, 14, 1],
    [1943, 3, 12, -1],
    [1942, 3, 13, -365],
    [2034, 3, 13, totalDays],
  ])('AD %d-%d-%d is day %d', (year, month, date, n) => {
    expect(adToDayNumber(year, month, date)).toBe(n);
  });
});

const sameYmd = (a: YearMonthDate, b: YearMonthDate) =>
  a.year === b.year && a.month === b.month && a.date === b.date;
const sameRecord = (a: DateRecord, b: DateRecord) => sameYmd(a, b) && a.day === b.day;

describe('every day of the table', { timeout: 60_000 }, () => {
  it('walks the month lengths day by day, and BS round-trips through day numbers', () => {
    const faults: unknown[] = [];
    let n = 0;
    bsMonthLengths.forEach((row, yearIndex) => {
      row.forEach((length, month) => {
        for (let date = 1; date <= length; date++) {
          n++;
          const expected = { year: 2000 + yearIndex, month, date };
          const bs = dayNumberToBs(n);
          if (!sameYmd(bs, expected)) faults.push({ n, bs, expected });
          if (bsToDayNumber(bs.year, bs.month, bs.date) !== n) faults.push({ n, back: bs });
        }
      });
    });
    expect(n).toBe(totalDays);
    expect(faults).toEqual([]);
  });

  it('AD days follow one another with weekdays from Wednesday, and BS → AD round-trips', () => {
    const faults: unknown[] = [];
    const first = dayNumberToAd(1);
    expect(first).toEqual(record(1943, 3, 14, 3));
    let previous = Date.UTC(first.year, first.month, first.date) - 86_400_000;
    for (let n = 1; n <= totalDays; n++) {
      const ad = dayNumberToAd(n);
      const utc = Date.UTC(ad.year, ad.month, ad.date);
      if (utc - previous !== 86_400_000 || ad.day !== (n + 2) % 7) faults.push({ n, ad });
      if (adToDayNumber(ad.year, ad.month, ad.date) !== n) faults.push({ n, back: ad });
      previous = utc;
      const bs = { ...dayNumberToBs(n), day: ad.day };
      const pair = convertBsToAd(bs.year, bs.month, bs.date);
      if (!sameRecord(pair.ad, ad) || !sameRecord(pair.bs, bs)) faults.push({ n, pair });
    }
    expect(dayNumberToAd(totalDays)).toEqual(record(2034, 3, 13, 4));
    expect(faults).toEqual([]);
  });

  // Local dates depend on the zone; each is switched in at run time and
  // restored after. The process's own zone (TZ) runs first.
  const ownZone = process.env.TZ;
  afterAll(() => {
    if (ownZone === undefined) delete process.env.TZ;
    else process.env.TZ = ownZone;
  });

  // The offset on 2025-01-01 proves the switch took effect. New York runs
  // as the process zone in the test target's second pass.
  it.each([
    ['the process zone', ownZone, undefined],
    ['Asia/Kathmandu', 'Asia/Kathmandu', -345],
    // Clock changes at midnight: some local midnights do not exist.
    ['America/Sao_Paulo', 'America/Sao_Paulo', 180],
  ])('local AD → BS → AD round-trips in %s', (_, zone, offset) => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
    if (offset !== undefined) expect(new Date(2025, 0, 1).getTimezoneOffset()).toBe(offset);
    const faults: unknown[] = [];
    for (let n = 1; n <= totalDays; n++) {
      const ad = dayNumberToAd(n);
      const bs = { ...dayNumberToBs(n), day: ad.day };
      const midnight = new Date(ad.year, ad.month, ad.date);
      // A few zones skipped whole days (Kiritimati, 1994-12-31); no local time names them.
      if (midnight.getDate() !== ad.date) continue;
      for (const point of [midnight, new Date(ad.year, ad.month, ad.date, 23, 59, 59, 999)]) {
        const pair = convertAdToBs(point);
        if (!sameRecord(pair.bs, bs) || !sameRecord(pair.ad, ad)) faults.push({ n, point, pair });
      }
      const value = new BsDate(bs.year, bs.month, bs.date);
      if (!sameRecord(value.getAD(), ad) || value.valueOf() !== midnight.getTime()) {
        faults.push({ n, value: value.getDateObject() });
      }
    }
    expect(faults).toEqual([]);
  });
});
