import { describe, expect, it } from 'vitest';
import { adCellLabels } from './adLabels';
import { buildMonthGrid } from '../bsmonth';

// The AD label of each cell as "day", "Mon day" on the AD 1st, where the month name shows, "" for a blank.
function labelTexts(year: number, month: number): string[] {
  const grid = buildMonthGrid({ year, month });
  expect(grid.cells).toHaveLength(42);
  return adCellLabels(grid.cells).map((label) => (label ? [label.month, label.day].filter(Boolean).join(' ') : ''));
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => String(from + i));
const blanks = (n: number) => Array<string>(n).fill('');

describe('adCellLabels', () => {
  it.each([
    // Baisakh 2082: AD 14 April to 14 May 2025, from a Monday.
    [2082, 0, [...blanks(1), ...range(14, 30), 'May 1', ...range(2, 14), ...blanks(10)]],
    // Jestha 2084 (32 days, from a Saturday): 15 May to 15 June 2027.
    [2084, 1, [...blanks(6), ...range(15, 31), 'Jun 1', ...range(2, 15), ...blanks(4)]],
    // Poush 2081 runs across the AD new year: 16 December 2024 to 13 January 2025.
    [2081, 8, [...blanks(1), ...range(16, 31), 'Jan 1', ...range(2, 13), ...blanks(12)]],
    // Falgun 2080 takes in the leap day: 13 February to 13 March 2024.
    [2080, 10, [...blanks(2), ...range(13, 29), 'Mar 1', ...range(2, 13), ...blanks(10)]],
  ])('BS %i, month %i', (year, month, expected) => {
    expect(labelTexts(year, month)).toEqual(expected);
  });
});
