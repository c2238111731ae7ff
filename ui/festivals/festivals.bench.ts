import { bench, describe } from 'vitest';
import { loadReckoning, type Reckoning } from '../lunar';
import { reckonYear } from './reckonYear';

// A month of the calendar panel asks for its BS year's festivals (and today's
// and the next year's): the first ask reckons the whole year, afterwards it
// is cached. Years are taken 7 apart so no cache of the reckoning helps.
let r: Reckoning | undefined;
let year = 2000;

describe('festivals', () => {
  bench(
    "a BS year's festivals, reckoned afresh",
    () => {
      year = year >= 2084 ? 2000 + ((year + 7) % 7) : year + 7;
      reckonYear(r as Reckoning, year);
    },
    {
      setup: async () => {
        r = await loadReckoning();
      },
    },
  );
});
