import { FIRST_BS_YEAR } from './constants';
import { rangeError } from './errors';
import { monthSpans, totalDays, yearSpans } from './spans';

/**
 * Day number (1 = BS 2000-01-01) of a BS date. The month index rolls over
 * into neighbouring years and the day of the month is not checked against
 * the month's length, so (2082, 0, 0) is the last day of 2081.
 */
export function bsToDayNumber(year: number, month: number, date: number): number {
  if (!Number.isInteger(year) || !Number.isInteger(month) || !Number.isInteger(date)) {
    throw rangeError();
  }
  const yearIndex = year - FIRST_BS_YEAR;
  if (!isYearIndex(yearIndex)) throw rangeError();
  const monthIndex = ((month % 12) + 12) % 12;
  const rolledYearIndex = yearIndex + Math.floor(month / 12);
  if (!isYearIndex(rolledYearIndex)) throw rangeError();
  const n =
    yearSpans[rolledYearIndex].before + monthSpans[rolledYearIndex][monthIndex].before + date;
  if (n < 1 || n > totalDays) throw rangeError();
  return n;
}

function isYearIndex(index: number): boolean {
  return index >= 0 && index < yearSpans.length;
}
