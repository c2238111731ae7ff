export type { DayKey } from './daykey';
export { dayKeyFromDate, todayDayKey, isValidDayKey, addDays, dateFromDayKey, formatDayKey } from './daykey';
export type { Task } from './record';
export {
  TASKS_FILE,
  TASKS_KEY,
  TASKS_CHANGED_EVENT,
  TASKS_AUTO_SAVE_MS,
  MAX_TITLE_LENGTH,
  newTaskId,
  cleanTitle,
  normalizeTask,
  normalizeTaskList,
} from './record';
export type { TaskTransform } from './store';
export {
  openTaskStore,
  readTasks,
  takeTasksNotice,
  changeTasks,
  addTask,
  updateTask,
  setTaskCompleted,
  moveTaskToNextDay,
  deleteTask,
  skipTaskOccurrence,
} from './store';
export type { Repeat, SeriesRepeat, Completion, SeriesFields } from './repeat';
export { REPEATS, repeatOf, nextOccurrence, completeOccurrence, skipOccurrence, laterOccurrences } from './repeat';
export type { TaskListState } from './live';
export { TODAY_CHECK_INTERVAL_MS, subscribeTasks, subscribeTodayKey } from './live';
export { watchTasks, watchTodayKey } from './hooks';
export { TaskStatus, BellAlert, classifyTask, summarizeTasks, bellAlertState } from './status';
export type { TaskSummary } from './status';
export { TasksWindow } from './TasksWindow';
export {
  STATUS_FILTERS,
  STATUS_LABELS,
  taskEntries,
  countEntries,
  passesStatusFilter,
  visibleEntries,
  subtitleText,
  emptyListText,
  statusFilterOf,
  TASKS_FILTER_EVENT,
} from './taskEntries';
export type { StatusFilter, TaskEntry, TaskCounts } from './taskEntries';
export { adDateText, bsDateText, timestampText, timesText } from './dateTexts';
export { followDay } from './followDay';
export { NO_CARDS, WRITE_MESSAGES, WRITE_FAILED_MESSAGE, LAST_OCCURRENCE_MESSAGE, cardTransition, writeMessage } from './cardState';
export type { CardState, CardEvent, CardEffect, ConfirmKind, WriteKind } from './cardState';
