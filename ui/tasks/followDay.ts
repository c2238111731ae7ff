import type { DayKey } from './daykey';

/**
 * The end-date entry after the day moved from `previousDay` to `today`: it
 * moves along only while it still held the old day, so a date the user chose,
 * or an emptied field, stays. `typed`: the user typed the date (a BS date
 * that happens to be the old day), which is what is to be stored.
 */
export function followDay(entry: string, previousDay: DayKey, today: DayKey, typed = false): string {
  return entry === previousDay && !typed ? today : entry;
}
