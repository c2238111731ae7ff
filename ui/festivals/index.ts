export type { FestivalDay, HolidayKind } from './types';
export { festivalsOfBsYear } from './festivalsOfBsYear';
export { festivalName, FESTIVAL_NAMES } from './names';
export {
  holidayText,
  isNationalHoliday,
  festivalLine,
  festivalTitle,
  nextFestivalText,
  HOLIDAY_SOURCE_NOTE,
} from './texts';
export { useFestivals, festivalsByDay, nextFestival } from './useFestivals';
