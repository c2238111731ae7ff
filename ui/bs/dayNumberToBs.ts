import { FIRST_BS_YEAR } from './constants';
import { monthSpans, totalDays, yearSpans } from './spans';
import type { YearMonthDate } from './types';

/** BS year, month index and day of a day number 1–33238. */
export function dayNumberToBs(n: number): YearMonthDate {
  if (!Number.isInteger(n) || n < 1 || n > totalDays) {
    throw new Error(`The epoch difference is not within the boundaries 1 - ${totalDays}`);
  }
  // A linear scan: at most 91 years, then 12 months.
  const years = yearSpans;
  let yearIndex = 0;
  while (n > years[yearIndex].before + years[yearIndex].days) yearIndex++;
  const dayOfYear = n - years[yearIndex].before;
  const months = monthSpans[yearIndex];
  let month = 0;
  while (dayOfYear > months[month].before + months[month].days) month++;
  return { year: FIRST_BS_YEAR + yearIndex, month, date: dayOfYear - months[month].before };
}
