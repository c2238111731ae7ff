import { describe, expect, it } from 'vitest';
import { parseBsText } from './parseBsText';

describe('parseBsText', () => {
  it.each([
    ['2082-1-15', 2082, 0, 15],
    ['15 / 01 / 2082', 2082, 0, 15],
    ['on 2082 4 5', 2082, 3, 5],
    ['2082/13/01', 2082, 12, 1],
    ['2082/00/00', 2082, -1, 0],
    ['2082 -\t04/ 5 BS', 2082, 3, 5],
    ['due 5-4-2082!', 2082, 3, 5],
    // Year first wins over day first when both occur.
    ['01/02/2081 or 2082-03-04', 2082, 2, 4],
  ])('%j', (text, year, month, date) => {
    expect(parseBsText(text)).toEqual({ year, month, date });
  });

  it.each([
    '2082-01',
    '२०८२-०१-१५',
    '2082--1-15',
    '2082/1',
    '',
    '15.01.2082',
  ])('%j is not a date', (text) => {
    expect(() => parseBsText(text)).toThrow(new Error('Invalid date format'));
  });
});
