import { describe, expect, it } from 'vitest';
import { INIT_ERROR_MESSAGE } from './errors';
import { bsMonthLengths } from './monthLengths';
import { buildSpans, monthSpans, totalDays, yearSpans } from './spans';

// Year totals as published beside the month lengths; a typo in a row shows here.
const YEAR_TOTALS = [
  365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365,
  365, 366, 365, 365, 365, 366, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365,
  365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365,
  366, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365,
  365, 366, 365, 365, 365, 366, 365, 365, 365, 366, 365, 365, 366, 365, 365, 366, 365, 365,
  365,
];

describe('month-length table', () => {
  it('has one row of twelve months per year 2000–2090', () => {
    expect(bsMonthLengths).toHaveLength(91);
    for (const row of bsMonthLengths) expect(row).toHaveLength(12);
  });

  it('agrees with the published year totals', () => {
    expect(bsMonthLengths.map((row) => row.reduce((a, b) => a + b, 0))).toEqual(YEAR_TOTALS);
    expect(yearSpans.map((span) => span.days)).toEqual(YEAR_TOTALS);
  });
});

describe('spans', () => {
  it.each([
    [0, { days: 365, before: 0 }],
    [1, { days: 365, before: 365 }],
    [2, { days: 365, before: 730 }],
    [90, { days: 365, before: totalDays - 365 }],
  ])('year index %i is %o', (index, span) => {
    expect(yearSpans[index]).toEqual(span);
  });

  it('restarts the month running sum every year', () => {
    for (const [i, months] of monthSpans.entries()) {
      expect(months[0]).toEqual({ days: bsMonthLengths[i][0], before: 0 });
      expect(months[11].before + months[11].days).toBe(yearSpans[i].days);
    }
  });

  it('refuses a table whose total is not the expected day count', () => {
    const broken = bsMonthLengths.map((row, i) => (i === 50 ? [...row.slice(0, 11), 30] : row));
    expect(() => buildSpans(broken)).toThrow(new Error(INIT_ERROR_MESSAGE));
    expect(buildSpans(bsMonthLengths).yearSpans).toEqual(yearSpans);
  });
});
