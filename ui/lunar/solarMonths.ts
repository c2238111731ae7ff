import { nextSunLongitude } from './siddhanta';
import { sunriseOf, sunsetOf } from './sunrise';

// The BS months from the Sun: a month begins on the day of its sankranti, the
// Sun's entry into the month's sign. Only a check on the month table, which
// stays the calendar's source.

const DAY_MS = 86_400_000;
/** Kathmandu's local mean time runs 5 h 41 min 18 s ahead of UTC (85.324° E). */
const KATHMANDU_MEAN_OFFSET_MS = (85.324 / 360) * DAY_MS;
/** Month index of Shrawan, which the Sun's entry into Karka begins, and of Magh (Makara). */
const SHRAWAN = 3;
const MAGH = 9;

/** The sankranti that begins a BS month (index 0 = Baisakh, Mesha) found after `fromMs`. */
export function sankrantiAfter(monthIndex: number, fromMs: number): number {
  return nextSunLongitude(monthIndex * 30, fromMs);
}

/**
 * The civil day (days since 1970-01-01) a sankranti begins: the Kathmandu day,
 * from local mean midnight, in which it falls; but Karka's before sunrise goes
 * to the day before, and Makara's after sunset to the day after.
 */
export function monthStartDay(monthIndex: number, sankranti: number): number {
  const day = Math.floor((sankranti + KATHMANDU_MEAN_OFFSET_MS) / DAY_MS);
  if (monthIndex === SHRAWAN && sankranti < sunriseOf(day)) return day - 1;
  if (monthIndex === MAGH && sankranti > sunsetOf(day)) return day + 1;
  return day;
}
