import { describe, expect, it } from 'vitest';
import { addDays, dateFromDayKey, dayKeyFromDate, isValidDayKey } from './daykey';

describe('isValidDayKey', () => {
  it.each([
    ['2024-02-29', true], // leap year
    ['2000-02-29', true], // divisible by 400
    ['1900-02-29', false], // divisible by 100 only
    ['2023-02-29', false],
    ['2023-02-28', true],
    ['2024-04-30', true],
    ['2024-04-31', false],
    ['2024-12-31', true],
    ['2024-01-32', false],
    ['2024-13-01', false],
    ['2024-00-10', false],
    ['2024-04-00', false],
    ['1000-01-01', true],
    ['9999-12-31', true],
    ['0999-01-01', false],
    ['999-01-01', false],
    ['10000-01-01', false],
    ['2024-4-05', false],
    ['2024-04-5', false],
    [' 2024-04-05', false],
    ['2024-04-05 ', false],
    ['2024/04/05', false],
    ['2024-04-05T00:00', false],
    ['\uff12\uff10\uff12\uff14-04-05', false], // full-width digits
    ['', false],
    [20240405, false],
    [null, false],
    [undefined, false],
    [new Date(2024, 3, 5), false],
    [['2024-04-05'], false],
  ])('%j -> %s', (value, valid) => {
    expect(isValidDayKey(value)).toBe(valid);
  });
});

describe('addDays', () => {
  it.each([
    ['2024-01-15', 0, '2024-01-15'],
    ['2024-01-31', 1, '2024-02-01'],
    ['2024-04-30', 1, '2024-05-01'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2024-02-29', 1, '2024-03-01'],
    ['2023-02-28', 1, '2023-03-01'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2023-12-31', 1, '2024-01-01'],
    ['2024-01-01', -1, '2023-12-31'],
    ['2024-01-01', 366, '2025-01-01'],
    ['2024-03-09', 2, '2024-03-11'], // across a spring daylight-saving change
    ['2024-11-02', 2, '2024-11-04'], // and an autumn one
    ['9999-12-30', 1, '9999-12-31'],
    ['9999-12-31', 1, '10000-01-01'], // past the valid years: formed, but not a valid key
    ['1000-01-01', -1, '999-12-31'],
  ])('%s plus %i days is %s', (key, days, expected) => {
    expect(addDays(key, days)).toBe(expected);
  });

  it.each([
    ['2024-02-30', 1],
    ['2024-2-3', 1],
    ['2024-01-01', 0.5],
    ['2024-01-01', Number.NaN],
  ])('refuses %s %s', (key, days) => {
    expect(() => addDays(key, days)).toThrow(RangeError);
  });
});

describe('local days', () => {
  it.each([
    [new Date(2024, 0, 5, 0, 0, 0, 0), '2024-01-05'],
    [new Date(2024, 0, 5, 23, 59, 59, 999), '2024-01-05'],
    [new Date(2024, 2, 10, 12, 0), '2024-03-10'],
    [new Date(2024, 11, 31, 23, 30), '2024-12-31'],
  ])('dayKeyFromDate(%s) is %s', (date, key) => {
    expect(dayKeyFromDate(date)).toBe(key);
  });

  it('writes years below 1000 without padding them', () => {
    const date = new Date(2000, 0, 1);
    date.setFullYear(999);
    expect(dayKeyFromDate(date)).toBe('999-01-01');
  });

  it.each(['2024-01-01', '2024-02-29', '2024-03-10', '2024-11-03', '9999-12-31', '1000-01-01'])(
    'dateFromDayKey(%s) is local midnight of that day',
    (key) => {
      const date = dateFromDayKey(key);
      expect(dayKeyFromDate(date)).toBe(key);
      expect([date.getHours(), date.getMinutes(), date.getSeconds(), date.getMilliseconds()]).toEqual([0, 0, 0, 0]);
    },
  );
});
