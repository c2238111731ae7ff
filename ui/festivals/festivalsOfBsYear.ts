import { loadReckoning } from '../lunar';
import type { FestivalDay } from './types';

// A year's festivals are asked for again with every month shown: keep them.
const years = new Map<number, Promise<FestivalDay[]>>();

/**
 * Every festival and fixed day of a BS year, 2000–2090, on the day Nepal keeps
 * it, with who has the day off. Loads the lunar reckoning on first use.
 * Rejects a year outside the table.
 *
 * @example
 * const days = await festivalsOfBsYear(2082); // … { id: 'laxmi-puja', day: '2025-10-21', holiday: 'national' } …
 */
export function festivalsOfBsYear(year: number): Promise<FestivalDay[]> {
  let known = years.get(year);
  if (!known) {
    known = Promise.all([loadReckoning(), import('./reckonYear')]).then(([r, { reckonYear }]) => reckonYear(r, year));
    // A refusal is not kept, so a later call tries again.
    known.catch(() => years.delete(year));
    years.set(year, known);
  }
  return known.then((days) => days.map((day) => ({ ...day })));
}
