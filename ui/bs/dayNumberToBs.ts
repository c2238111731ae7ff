import { FIRST_BS_YEAR } from './constants';
import { monthSpans, totalDays, yearSpans } from './spans';
import type { YearMonthDate } from './types';

/** BS year, month index and day of a day number 1–33238. */
export function dayNumberToBs(n: number): YearMonthDate {
  if (!Number.isInteger(n) || n < 1 || n > totalDays) {
    throw new Error(`The epoch difference is not within the boundaries 1 - ${totalDays}`);
  }
  const yearIndex = yearSpans.findIndex((span) => span.before < n && n <= span.before + span.days);
  const dayOfYear = n - yearSpans[yearIndex].before;
  const months = monthSpans[yearIndex];
  const month = months.findIndex(
    (span) => span.before < dayOfYear && dayOfYear <= span.before + span.days,
  );
  return { year: FIRST_BS_YEAR + yearIndex, month, date: dayOfYear - months[month].before };
}
