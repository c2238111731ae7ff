export type { LunarDay } from './types';
export { tithiName, tithiUntil, masaName, nsDateText, lunarLine, lunarTitle, tithiMark } from './texts';
export type { TithiMark, LunarLineTime } from './texts';
export {
  TITHI_NAMES,
  PURNIMA,
  AMAVASYA,
  PAKSHA_NAMES,
  MASA_NAMES,
  ADHIK,
  NS_MONTH_NAMES,
  NS_ADHIK_MONTH,
  NS_HALVES,
  NS_ERA,
} from './names';
export { useLunarDays } from './useLunarDays';
export { lunarDay, lunarDayOfKey, loadReckoning } from './lunarDay';
export type { Reckoning } from './lunarDay';
