import { bsToDayNumber } from './bsToDayNumber';
import { rangeError } from './errors';
import { pairOfDayNumber } from './pairOfDayNumber';
import type { AdBsPair } from './types';

/** AD date of a BS date, with the BS date normalised (roll-overs carried). */
export function convertBsToAd(year: number, month: number, date: number): AdBsPair {
  try {
    return pairOfDayNumber(bsToDayNumber(year, month, date));
  } catch {
    throw rangeError();
  }
}
