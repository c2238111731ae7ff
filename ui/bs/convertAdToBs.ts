import { adToDayNumber } from './adToDayNumber';
import { pairOfDayNumber } from './pairOfDayNumber';
import { rangeError } from './errors';
import type { AdBsPair } from './types';

/** BS date of a point in time's local calendar date; the time of day is dropped. */
export function convertAdToBs(point: Date): AdBsPair {
  try {
    return pairOfDayNumber(
      adToDayNumber(point.getFullYear(), point.getMonth(), point.getDate()),
    );
  } catch {
    throw rangeError();
  }
}
