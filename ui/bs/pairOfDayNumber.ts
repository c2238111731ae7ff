import { dayNumberToAd } from './dayNumberToAd';
import { dayNumberToBs } from './dayNumberToBs';
import type { AdBsPair } from './types';

/** Both sides of one day number; the BS weekday is the AD one. */
export function pairOfDayNumber(n: number): AdBsPair {
  const bs = dayNumberToBs(n);
  const ad = dayNumberToAd(n);
  return { ad, bs: { ...bs, day: ad.day } };
}
