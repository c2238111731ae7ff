import { EPOCH_UTC_MS, MS_PER_DAY } from './constants';

/**
 * Signed whole days from AD 1943-04-13 to a proleptic Gregorian calendar
 * date. UTC midnights keep time zones and clock changes out of it.
 */
export function adToDayNumber(year: number, month: number, date: number): number {
  // setUTCFullYear, unlike Date.UTC, keeps years 0–99 as they are.
  const midnight = new Date(0);
  midnight.setUTCFullYear(year, month, date);
  return Math.round((midnight.getTime() - EPOCH_UTC_MS) / MS_PER_DAY);
}
