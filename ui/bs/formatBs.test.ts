import { describe, expect, it } from 'vitest';
import { formatBs } from './formatBs';
import { localiseDigits } from './localiseDigits';
import type { DateRecord, Language } from './types';

// BS 2082 Baisakh 1, a Monday.
const newYear: DateRecord = { year: 2082, month: 0, date: 1, day: 1 };

describe('formatBs', () => {
  it.each([
    ['ddd DD, MMMM YYYY', 'Monday 01, Baisakh 2082', 'सोमबार ०१, बैशाख २०८२'],
    ['dd, MMMM D, YYYY', 'Mon, Baisakh 1, 2082', 'सोम, बैशाख १, २०८२'],
    ['YY, YYY, MM, d', '82, 082, 01, 1', '८२, ०८२, ०१, १'],
    ['MMM M', 'Bai 1', 'बै १'],
    // Long runs split from the left; a single Y is a plain letter.
    ['DDD', '011', '०११'],
    ['MMMMM', 'Baisakh1', 'बैशाख१'],
    ['YYYYY', '2082Y', '२०८२Y'],
    ['dddd', 'Monday1', 'सोमबार१'],
    ['Y', 'Y', 'Y'],
    // Escapes, and a backslash before anything else just disappears.
    ['\\D \\M \\Y \\d', 'D M Y d', 'D M Y d'],
    ['\\Y\\Y \\x', 'YY x', 'YY x'],
    // Letters are tokens inside words too.
    ['Day', '1ay', '१ay'],
  ])('%s', (pattern, en, np) => {
    expect(formatBs(newYear, pattern, 'en')).toBe(en);
    expect(formatBs(newYear, pattern, 'np')).toBe(np);
  });

  it.each([
    [{ year: 2090, month: 11, date: 30, day: 4 }, 'Thu, Chaitra 30, 2090', 'बिहि, चैत्र ३०, २०९०'],
    [{ year: 2000, month: 9, date: 5, day: 6 }, 'Sat, Magh 5, 2000', 'शनि, माघ ५, २०००'],
  ])('%o', (bs, en, np) => {
    expect(formatBs(bs, 'dd, MMMM D, YYYY', 'en')).toBe(en);
    expect(formatBs(bs, 'dd, MMMM D, YYYY', 'np')).toBe(np);
  });

  it('pads two-digit tokens', () => {
    const bs = { year: 2000, month: 10, date: 9, day: 0 };
    expect(formatBs(bs, 'YY/MM/DD M', 'en')).toBe('00/11/09 11');
  });

  it('fails for a language outside the table', () => {
    expect(() => formatBs(newYear, 'plain text', 'fr' as Language)).toThrow();
    expect(() => localiseDigits('12', 'fr' as Language)).toThrow();
  });
});

describe('localiseDigits', () => {
  it.each([
    ['0123456789', 'en', '0123456789'],
    ['0123456789', 'np', '०१२३४५६७८९'],
  ] as const)('%s in %s', (text, language, expected) => {
    expect(localiseDigits(text, language)).toBe(expected);
  });
});
