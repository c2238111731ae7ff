import { afterEach, describe, expect, it, vi } from 'vitest';
import { BsDate } from './BsDate';
import { RANGE_ERROR_MESSAGE } from './errors';

const rangeError = new Error(RANGE_ERROR_MESSAGE);
const fields = (value: BsDate) => ({
  bs: value.getBS(),
  ad: value.toAdDate().getTime(),
  valueOf: value.valueOf(),
});

afterEach(() => {
  vi.useRealTimers();
});

describe('BsDate construction', () => {
  it('without arguments is today, as are now()', () => {
    vi.useFakeTimers({ now: new Date(2025, 3, 14, 18, 45) });
    for (const value of [new BsDate(), BsDate.now()]) {
      expect(value.getBS()).toEqual({ year: 2082, month: 0, date: 1, day: 1 });
      expect(value.toAdDate()).toEqual(new Date(2025, 3, 14));
    }
  });

  it('from one number takes milliseconds since the epoch, never a year', () => {
    const value = new BsDate(2080);
    expect(value.getYear()).not.toBe(2080);
    expect(value.getDateObject()).toEqual(new BsDate(new Date(2080)).getDateObject());
    const epoch = new Date(2080);
    expect(value.toAdDate()).toEqual(
      new Date(epoch.getFullYear(), epoch.getMonth(), epoch.getDate()),
    );
  });

  it.each([
    ['a text', () => new BsDate('2082/13/01')],
    ['parse', () => BsDate.parse('2082/13/01')],
    ['three numbers', () => new BsDate(2082, 12, 1)],
    ['a point in time', () => new BsDate(new Date(2026, 3, 14, 9))],
    ['fromAD', () => BsDate.fromAD(new Date(2026, 3, 14, 9))],
  ])('from %s', (_, make) => {
    const value = make();
    expect(value.getDateObject()).toEqual({
      BS: { year: 2083, month: 0, date: 1, day: 2 },
      AD: { year: 2026, month: 3, date: 14, day: 2 },
    });
    expect(value.toAdDate()).toEqual(new Date(2026, 3, 14));
  });

  it('from two numbers takes day 1', () => {
    expect(new BsDate(2082, 4).getBS()).toEqual({ year: 2082, month: 4, date: 1, day: 0 });
  });

  it('drops the time of day', () => {
    const early = new BsDate(new Date(2025, 3, 14, 0, 0, 1));
    const late = new BsDate(new Date(2025, 3, 14, 23, 59, 59));
    expect(fields(late)).toEqual(fields(early));
    expect(late.valueOf()).toBe(new Date(2025, 3, 14).getTime());
    expect(+late === +early).toBe(true);
  });

  it.each([
    ['null', [null]],
    ['undefined', [undefined]],
    ['an object', [{ year: 2082 }]],
    ['a boolean', [true]],
    ['a number and a text', [2082, '1']],
    ['a missing month', [2082, undefined, 1]],
    ['four numbers', [2082, 0, 1, 0]],
  ])('from %s fails', (_, args) => {
    expect(() => new BsDate(...(args as []))).toThrow(new Error('Invalid constructor arguments'));
  });

  it.each([
    ['a text out of range', () => new BsDate('2091-01-01'), RANGE_ERROR_MESSAGE],
    ['a text without a date', () => new BsDate('tomorrow'), 'Invalid date format'],
    ['numbers out of range', () => new BsDate(2090, 11, 31), RANGE_ERROR_MESSAGE],
    ['a point before the table', () => new BsDate(new Date(1943, 3, 13, 12)), RANGE_ERROR_MESSAGE],
    ['a point after the table', () => new BsDate(new Date(2034, 3, 14)), RANGE_ERROR_MESSAGE],
  ])('from %s fails as the engine does', (_, make, message) => {
    expect(make).toThrow(new Error(message));
  });
});

describe('BsDate changers', () => {
  it.each([
    ['setDate(0)', (v: BsDate) => v.setDate(0), { year: 2081, month: 11, date: 31 }],
    ['setDate(40)', (v: BsDate) => v.setDate(40), { year: 2082, month: 1, date: 9 }],
    ['setMonth(12)', (v: BsDate) => v.setMonth(12), { year: 2083, month: 0, date: 1 }],
    ['setMonth(-1)', (v: BsDate) => v.setMonth(-1), { year: 2081, month: 11, date: 1 }],
    ['setYear(2000)', (v: BsDate) => v.setYear(2000), { year: 2000, month: 0, date: 1 }],
  ])('%s renormalises every field', (_, change, bs) => {
    const value = new BsDate(2082, 0, 1);
    change(value);
    const expected = new BsDate(bs.year, bs.month, bs.date);
    expect(value.getBS()).toEqual({ ...bs, day: expected.getDay() });
    expect(value.getDateObject()).toEqual(expected.getDateObject());
    expect(value.valueOf()).toBe(expected.valueOf());
  });

  it.each([
    ['setDate(31)', (v: BsDate) => v.setDate(31)],
    ['setMonth(12)', (v: BsDate) => v.setMonth(12)],
    ['setYear(2091)', (v: BsDate) => v.setYear(2091)],
    ['setYear(1999)', (v: BsDate) => v.setYear(1999)],
  ])('a failed %s leaves the value exactly as it was', (_, change) => {
    const value = new BsDate(2090, 11, 30);
    const before = fields(value);
    expect(() => change(value)).toThrow(rangeError);
    expect(fields(value)).toEqual(before);
    expect(value.getBS()).toEqual({ year: 2090, month: 11, date: 30, day: 4 });
    // And it still changes normally afterwards.
    value.setDate(29);
    expect(value.getBS()).toEqual({ year: 2090, month: 11, date: 29, day: 3 });
  });
});

describe('BsDate text', () => {
  it('formats in the class-wide language, English by default', () => {
    const value = new BsDate(2082, 0, 1);
    expect(BsDate.language).toBe('en');
    expect(value.toString()).toBe('Monday 01, Baisakh 2082');
    expect(value.format('dd, MMMM D, YYYY')).toBe('Mon, Baisakh 1, 2082');
    expect(value.format('dd, MMMM D, YYYY', 'np')).toBe('सोम, बैशाख १, २०८२');
    expect(`${value}`).toBe('Monday 01, Baisakh 2082');
  });

  it('hands out a copy of its AD date', () => {
    const value = new BsDate(2082, 0, 1);
    value.toAdDate().setFullYear(1999);
    expect(value.getAD()).toEqual({ year: 2025, month: 3, date: 14, day: 1 });
  });
});
