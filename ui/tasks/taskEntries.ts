import type { Language } from '../bs';
import type { DayKey } from './daykey';
import type { Task } from './record';
import { classifyTask, type TaskStatus } from './status';
import { tasksTexts } from './tasksTexts';

export type StatusFilter = 'pending' | TaskStatus | 'all';

/** One task with its status against the window's day. */
export interface TaskEntry {
  task: Task;
  status: TaskStatus;
}

export type TaskCounts = Record<StatusFilter, number>;

export const STATUS_FILTERS: readonly { value: StatusFilter; label: string }[] = [
  { value: 'pending', label: 'Pending' },
  { value: 'overdue', label: 'Overdue' },
  { value: 'today', label: 'Due today' },
  { value: 'upcoming', label: 'Upcoming' },
  { value: 'completed', label: 'Completed' },
  { value: 'all', label: 'All' },
];

/**
 * Sent to an open tasks window to show one filter (a click on the reminder);
 * a new window takes it from its address's `filter` parameter.
 */
export const TASKS_FILTER_EVENT = 'tasks-show-filter';

/** The filter `value` names, or undefined for anything else. */
export function statusFilterOf(value: unknown): StatusFilter | undefined {
  return STATUS_FILTERS.find((f) => f.value === value)?.value;
}

export const STATUS_LABELS: Readonly<Record<TaskStatus, string>> = {
  overdue: 'Overdue',
  today: 'Due today',
  upcoming: 'Upcoming',
  completed: 'Completed',
};

/** The list in its own order, each task paired with its status on `today`. */
export function taskEntries(tasks: readonly Task[], today: DayKey): TaskEntry[] {
  return tasks.map((task) => ({ task, status: classifyTask(task, today) }));
}

/** Counts over the whole list, whatever the filters. */
export function countEntries(entries: readonly TaskEntry[]): TaskCounts {
  const counts: TaskCounts = { pending: 0, overdue: 0, today: 0, upcoming: 0, completed: 0, all: 0 };
  for (const { status } of entries) {
    counts[status] += 1;
    counts.all += 1;
    if (status !== 'completed') counts.pending += 1;
  }
  return counts;
}

export function passesStatusFilter(status: TaskStatus, filter: StatusFilter): boolean {
  if (filter === 'all') return true;
  if (filter === 'pending') return status !== 'completed';
  return status === filter;
}

/**
 * Entries that pass the status filter and the end-date range. Both bounds are
 * inclusive and compared as text; an empty bound is no bound, and bounds the
 * wrong way round are not swapped, so they leave nothing.
 */
export function visibleEntries(
  entries: readonly TaskEntry[],
  filter: StatusFilter,
  from: DayKey | '',
  to: DayKey | '',
): TaskEntry[] {
  return entries.filter(
    ({ task, status }) =>
      passesStatusFilter(status, filter) && (from === '' || task.endDate >= from) && (to === '' || task.endDate <= to),
  );
}

/** @example subtitleText(counts) // '4 pending · 1 overdue · 2 due today' */
export function subtitleText(counts: TaskCounts, language: Language = 'en'): string {
  const texts = tasksTexts(language);
  if (counts.pending === 0) return texts.nothingPending;
  return texts.subtitle(counts.pending, counts.overdue, counts.today);
}

/** Where a missing list and an over-filtered one differ. */
export function emptyListText(counts: TaskCounts, language: Language = 'en'): string {
  const texts = tasksTexts(language);
  return counts.all === 0 ? texts.noTasks : texts.noMatch;
}
