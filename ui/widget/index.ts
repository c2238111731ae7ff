export { chooseView } from './route';
export type { ViewName } from './route';
export {
  devanagariDigits,
  nepaliMeridiem,
  weekdayAbbreviations,
  toDevanagariDigits,
  localiseNumber,
  formatClockTime,
  formatBsDateLine,
  clockTexts,
} from './clockText';
export type { ClockTime, ClockTexts } from './clockText';
export { MinuteClock, msUntilNextMinute } from './minuteClock';
export type { ClockTimers } from './minuteClock';
export { useMinuteClock } from './useMinuteClock';
export type { ClockState } from './useMinuteClock';
export { colorToRgba } from './colors';
export { widgetRootClass, bellButtonClass, bellTitle } from './appearance';
export type { RootClassInput } from './appearance';
export { PANEL_SIZE, widgetSizeFor, targetWindowSize, panelLift, panelPlace } from './windowSize';
export type { LogicalSize, PanelPlace } from './windowSize';
export { WidgetResizer } from './resizePass';
export type { ResizableWindow, ResizeRequest } from './resizePass';
export { DRAG_THRESHOLD, reachesDragThreshold } from './drag';
export type { ScreenPoint } from './drag';
export {
  bsDayOf,
  initialViewedMonth,
  dayStatusMap,
  pendingCount,
  pendingText,
  formatAdDate,
  footerRecord,
} from './calendar';
export type { BsDay, FooterRecord } from './calendar';
export {
  SETTINGS_WINDOW,
  TASKS_WINDOW,
  openSecondaryWindow,
  openSettingsWindow,
  openTasksWindow,
  hideWidgetToTray,
  quitWidget,
} from './secondaryWindows';
export type { SecondaryLabel, SecondaryWindowOptions } from './secondaryWindows';
export { useWidgetResize } from './useWidgetResize';
export { useWindowDrag } from './useWindowDrag';
export { useRingIndicator } from './useRingIndicator';
export { MonthCalendarPanel } from './MonthCalendarPanel';
export type { MonthCalendarPanelProps } from './MonthCalendarPanel';
export { WidgetWindow } from './WidgetWindow';
