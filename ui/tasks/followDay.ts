import type { DayKey } from './daykey';

/**
 * The end-date entry after the day moved from `previousDay` to `today`: it
 * moves along only while it still held the old day, so a date the user chose,
 * or an emptied field, stays.
 */
export function followDay(entry: string, previousDay: DayKey, today: DayKey): string {
  return entry === previousDay ? today : entry;
}
