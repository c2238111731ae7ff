export {
  FIRST_VIEW_YEAR,
  LAST_VIEW_YEAR,
  GRID_CELL_COUNT,
  GRID_ERROR_TEXT,
  REST_COLUMN,
  shiftMonth,
  canShowPrevious,
  canShowNext,
  buildMonthGrid,
  monthTitle,
  adMonthSpan,
} from './month';
export type { ViewedMonth, AdDayKey, CalendarCell, MonthGrid } from './month';
export { MonthHeader, WeekdayRow } from './MonthHeader';
export type { MonthHeaderProps } from './MonthHeader';
