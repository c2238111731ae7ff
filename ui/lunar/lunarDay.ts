import type { LunarDay } from './types';

/**
 * The tithi, lunar month and Nepal Sambat date of an AD civil date in Nepal
 * (`month` 1–12). The reckoning loads with the first call, in its own chunk,
 * so the widget's start never pays for it. Rejects a date that does not exist.
 *
 * @example
 * const day = await lunarDay(2025, 10, 22); // tithi 1, nsYear 1146, nsMonth 1 (Kachhala)
 */
export async function lunarDay(year: number, month: number, day: number): Promise<LunarDay> {
  const { computeLunarDay } = await import('./reckon');
  return computeLunarDay(year, month, day);
}

/** The lunar day of a "YYYY-MM-DD" key. */
export function lunarDayOfKey(key: string): Promise<LunarDay> {
  const [year, month, day] = key.split('-').map(Number);
  return lunarDay(year, month, day);
}

/** The reckoning itself, for what builds on the lunar day (the festivals); loads as `lunarDay` does. */
export function loadReckoning(): Promise<Reckoning> {
  return import('./reckon');
}

export type Reckoning = typeof import('./reckon');
