import { todayDayKey, type DayKey } from './daykey';
import type { Task } from './record';

// The values end up in style class names (task--overdue, widget__icon-btn--alert-due).
export const TaskStatus = Object.freeze({
  OVERDUE: 'overdue',
  TODAY: 'today',
  UPCOMING: 'upcoming',
  COMPLETED: 'completed',
} as const);
export type TaskStatus = (typeof TaskStatus)[keyof typeof TaskStatus];

export const BellAlert = Object.freeze({
  OVERDUE: 'overdue',
  DUE: 'due',
  NONE: 'none',
} as const);
export type BellAlert = (typeof BellAlert)[keyof typeof BellAlert];

/** Counts of open tasks by status. */
export interface TaskSummary {
  overdue: number;
  today: number;
  upcoming: number;
}

type Dated = Pick<Task, 'completed' | 'endDate'>;

export function classifyTask(task: Dated, day: DayKey = todayDayKey()): TaskStatus {
  if (task.completed) return TaskStatus.COMPLETED;
  // Plain code-unit comparison: valid day keys sort as text in calendar order.
  if (task.endDate < day) return TaskStatus.OVERDUE;
  if (task.endDate === day) return TaskStatus.TODAY;
  return TaskStatus.UPCOMING;
}

export function summarizeTasks(tasks: readonly Dated[], day: DayKey = todayDayKey()): TaskSummary {
  const summary: TaskSummary = { overdue: 0, today: 0, upcoming: 0 };
  for (const task of tasks) {
    const status = classifyTask(task, day);
    if (status !== TaskStatus.COMPLETED) summary[status] += 1;
  }
  return summary;
}

export function bellAlertState(tasks: readonly Dated[], day: DayKey = todayDayKey()): BellAlert {
  const summary = summarizeTasks(tasks, day);
  if (summary.overdue > 0) return BellAlert.OVERDUE;
  if (summary.today > 0) return BellAlert.DUE;
  return BellAlert.NONE;
}
