import { EPOCH_UTC_MS, MS_PER_DAY } from './constants';
import type { DateRecord } from './types';

/** The AD calendar date and weekday n days after 1943-04-13. */
export function dayNumberToAd(n: number): DateRecord {
  const midnight = new Date(EPOCH_UTC_MS + n * MS_PER_DAY);
  return {
    year: midnight.getUTCFullYear(),
    month: midnight.getUTCMonth(),
    date: midnight.getUTCDate(),
    day: midnight.getUTCDay(),
  };
}
