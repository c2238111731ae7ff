import { adToDayNumber } from './adToDayNumber';
import { pairOfDayNumber } from './pairOfDayNumber';
import { rangeError } from './errors';
import type { AdBsPair } from './types';

/**
 * BS date of an AD calendar date given as year, month (January 0) and day of
 * the month; for a calendar read in a zone other than the computer's.
 */
export function convertAdDayToBs(year: number, month: number, date: number): AdBsPair {
  try {
    return pairOfDayNumber(adToDayNumber(year, month, date));
  } catch {
    throw rangeError();
  }
}

/** BS date of a point in time's local calendar date; the time of day is dropped. */
export function convertAdToBs(point: Date): AdBsPair {
  return convertAdDayToBs(point.getFullYear(), point.getMonth(), point.getDate());
}
