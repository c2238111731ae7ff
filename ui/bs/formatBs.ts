import { localeOf } from './locales';
import { localiseDigits } from './localiseDigits';
import type { DateRecord, Language } from './types';

// Left to right, first alternative wins: an escape, then runs of D (≤2),
// M (≤4), Y (2–4) and d (≤3). Longer runs split from the left.
const TOKEN = /\\[MDYd]|D{1,2}|M{1,4}|Y{2,4}|d{1,3}/g;

/** A BS record written by a token pattern such as "MMMM D, YYYY". */
export function formatBs(bs: DateRecord, pattern: string, language: Language): string {
  const locale = localeOf(language);
  const number = (value: number, width = 1) =>
    localiseDigits(String(value).padStart(width, '0'), language);
  const year = String(bs.year).padStart(4, '0');
  const replaced = pattern.replace(TOKEN, (token) => {
    switch (token) {
      case 'D':
        return number(bs.date);
      case 'DD':
        return number(bs.date, 2);
      case 'M':
        return number(bs.month + 1);
      case 'MM':
        return number(bs.month + 1, 2);
      case 'MMM':
        return locale.month.short[bs.month];
      case 'MMMM':
        return locale.month.long[bs.month];
      case 'YY':
        return localiseDigits(year.slice(-2), language);
      case 'YYY':
        return localiseDigits(year.slice(-3), language);
      case 'YYYY':
        return number(bs.year);
      case 'd':
        return number(bs.day);
      case 'dd':
        return locale.day.short[bs.day];
      case 'ddd':
        return locale.day.long[bs.day];
      default:
        // An escape: the letter itself.
        return token.slice(1);
    }
  });
  return replaced.replace(/\\/g, '');
}
