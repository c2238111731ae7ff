import { BsDate, bsLocales, bsMonthLengths, type Language } from '../bs';
import { dateFromDayKey, dayKeyFromDate, type DayKey } from './daykey';

export type BsEntry = { ok: true; day: DayKey } | { ok: false; message: string };

export const BS_FORMAT_MESSAGE = 'Type the BS date as year-month-day, for example 2082-08-29.';
export const BS_YEARS_MESSAGE = 'BS dates run from 2000 to 2090 here.';
export const BS_MONTH_MESSAGE = 'A BS month is 01 to 12.';

const FIRST_YEAR = 2000;
const DEVANAGARI_DIGIT = /[\u0966-\u096f]/g;

const SPACE = /\s/;

/**
 * The three numbers of the whole text (surrounding spaces allowed), year
 * first (2082-08-29) or day first (29/08/2082), each pair apart by one "/",
 * one "-" or spaces, with spaces allowed around the mark; null for any other
 * text. One pass over the text, so a long paste costs no more than its length.
 */
function wholeDate(text: string): { year: number; month: number; date: number } | null {
  const digits: string[] = [];
  let i = 0;
  const skipSpaces = () => {
    while (i < text.length && SPACE.test(text[i])) i++;
  };
  skipSpaces();
  for (let part = 0; part < 3; part++) {
    if (part > 0) {
      const start = i;
      skipSpaces();
      if (text[i] === '-' || text[i] === '/') {
        i++;
        skipSpaces();
      }
      if (i === start) return null;
    }
    const start = i;
    while (i < text.length && text[i] >= '0' && text[i] <= '9') i++;
    if (i === start || i - start > 4) return null;
    digits.push(text.slice(start, i));
  }
  skipSpaces();
  if (i !== text.length) return null;
  const [a, b, c] = digits;
  const short = (d: string) => d.length <= 2;
  if (a.length === 4 && short(b) && short(c)) return { year: Number(a), month: Number(b) - 1, date: Number(c) };
  if (short(a) && short(b) && c.length === 4) return { year: Number(c), month: Number(b) - 1, date: Number(a) };
  return null;
}

/**
 * The AD day of a BS date typed in ASCII or Devanagari digits (2082-08-29,
 * २०८२-०८-२९, 29/08/2082): the whole text must be the date; or the reason
 * it is not a day the BS table holds. A month or a day past its end never
 * rolls over into the next.
 */
export function readBsEntry(text: string): BsEntry {
  const parsed = wholeDate(text.replace(DEVANAGARI_DIGIT, (digit) => String(digit.charCodeAt(0) - 0x0966)));
  if (!parsed) return { ok: false, message: BS_FORMAT_MESSAGE };
  const { year, month, date } = parsed;
  const lengths = bsMonthLengths[year - FIRST_YEAR];
  if (!lengths) return { ok: false, message: BS_YEARS_MESSAGE };
  if (month < 0 || month > 11) return { ok: false, message: BS_MONTH_MESSAGE };
  if (date < 1 || date > lengths[month]) {
    return { ok: false, message: `${bsLocales.en.month.long[month]} ${year} has ${lengths[month]} days.` };
  }
  return { ok: true, day: dayKeyFromDate(new BsDate(year, month, date).toAdDate()) };
}

/** The BS date of a day as year-month-day in the language's digits; empty outside the BS table. */
export function bsEntryText(day: DayKey, language: Language): string {
  try {
    return new BsDate(dateFromDayKey(day)).format('YYYY-MM-DD', language);
  } catch {
    return '';
  }
}
