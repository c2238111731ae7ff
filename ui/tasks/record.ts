import { isValidDayKey, todayDayKey, type DayKey } from './daykey';
import { normalizeSeries, type SeriesFields } from './repeat';

/** The series members (repeat, anchor, completions) are there only for a task that repeats. */
export interface Task extends SeriesFields {
  id: string;
  /** 1–255 UTF-16 code units, single-spaced, trimmed. */
  title: string;
  endDate: DayKey;
  completed: boolean;
  /** When it was last marked complete; null while open. */
  completedAt: string | null;
  createdAt: string;
  /** How many times it was moved to the next day. */
  transferCount: number;
  /**
   * Members of the stored record this version does not read (a repeat kind it
   * does not know, with its anchor and completions; members of a later
   * version), written back as they were. Only there when there are any.
   */
  unread?: Readonly<Record<string, unknown>>;
}

export const TASKS_FILE = 'tasks.json';
export const TASKS_KEY = 'tasks';
export const TASKS_CHANGED_EVENT = 'tasks-changed';
export const TASKS_AUTO_SAVE_MS = 200;
export const MAX_TITLE_LENGTH = 255;

export function newTaskId(): string {
  const cryptoApi = (globalThis as { crypto?: Partial<Crypto> }).crypto;
  // randomUUID exists only in secure contexts.
  if (typeof cryptoApi?.randomUUID === 'function') return cryptoApi.randomUUID();
  const random = Math.floor(Math.random() * 1_000_000);
  return `task-${Date.now().toString(36)}-${random.toString(36)}`;
}

// Spelled out rather than \s so the set does not depend on the engine's Unicode version.
const WHITE_SPACE = '\\t-\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const WHITE_SPACE_RUN = new RegExp(`[${WHITE_SPACE}]+`, 'g');
const LEADING_WHITE_SPACE = new RegExp(`^[${WHITE_SPACE}]+`);
const TRAILING_WHITE_SPACE = new RegExp(`[${WHITE_SPACE}]+$`);

// C0 and C1 controls and DEL: no desktop shows them, and the host refuses them in a notice.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function cleanTitle(value: unknown): string {
  if (typeof value !== 'string') return '';
  // A lone surrogate cannot travel as JSON to the host: it is dropped.
  let title = value.replace(LONE_SURROGATE, '').replace(CONTROL, ' ').replace(WHITE_SPACE_RUN, ' ').replace(LEADING_WHITE_SPACE, '').replace(TRAILING_WHITE_SPACE, '');
  if (title.length > MAX_TITLE_LENGTH) {
    title = title.slice(0, MAX_TITLE_LENGTH);
    // Drop a high surrogate left without its partner by the cut.
    const last = title.charCodeAt(title.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) title = title.slice(0, -1);
    // The cut may end on the space between two words.
    title = title.replace(TRAILING_WHITE_SPACE, '');
  }
  return title;
}

function member(source: object, key: string): unknown {
  return Object.hasOwn(source, key) ? (source as Record<string, unknown>)[key] : undefined;
}

/** A valid task made from `value`, or undefined when it has no usable title. */
export function normalizeTask(value: unknown): Task | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const title = cleanTitle(member(value, 'title'));
  if (title === '') return undefined;
  const completed = Boolean(member(value, 'completed'));
  const id = member(value, 'id');
  const endDate = member(value, 'endDate');
  const completedAt = member(value, 'completedAt');
  const createdAt = member(value, 'createdAt');
  const transferCount = member(value, 'transferCount');
  const day = isValidDayKey(endDate) ? endDate : todayDayKey();
  const series = normalizeSeries(member(value, 'repeat'), member(value, 'anchor'), member(value, 'completions'), day);
  const unread = unreadMembers(value, series.repeat !== undefined);
  return {
    id: typeof id === 'string' && id !== '' ? id : newTaskId(),
    title,
    endDate: day,
    completed,
    completedAt: completed && typeof completedAt === 'string' ? completedAt : null,
    createdAt: typeof createdAt === 'string' ? createdAt : new Date().toISOString(),
    transferCount: Number.isInteger(transferCount) && (transferCount as number) > 0 ? (transferCount as number) : 0,
    ...series,
    ...(unread ? { unread } : {}),
  };
}

const READ_MEMBERS = new Set(['id', 'title', 'endDate', 'completed', 'completedAt', 'createdAt', 'transferCount']);
const SERIES_MEMBERS = new Set(['repeat', 'anchor', 'completions']);

function unreadMembers(value: object, isSeries: boolean): Record<string, unknown> | undefined {
  let unread: Record<string, unknown> | undefined;
  for (const [key, member] of Object.entries(value)) {
    if (READ_MEMBERS.has(key) || key === 'unread' || (isSeries && SERIES_MEMBERS.has(key))) continue;
    (unread ??= {})[key] = member;
  }
  return unread;
}

/** The record as it is stored: the task's members over the ones it did not read. */
export function storedTask(task: Task): Record<string, unknown> {
  if (!task.unread) return task as unknown as Record<string, unknown>;
  const { unread, ...read } = task;
  return { ...unread, ...read };
}

const collator = new Intl.Collator();

/** The stored order: open before completed, then by end date and creation. */
export function compareTasks(a: Task, b: Task): number {
  if (a.completed !== b.completed) return a.completed ? 1 : -1;
  // Valid day keys share one form, so comparing them as text is the collator's order, only faster.
  if (a.endDate !== b.endDate) return a.endDate < b.endDate ? -1 : 1;
  return collator.compare(a.createdAt, b.createdAt);
}

function storedId(value: unknown): string | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const id = member(value, 'id');
  return typeof id === 'string' && id !== '' ? id : undefined;
}

/**
 * Valid tasks with distinct ids, open before completed, then by end date and
 * creation. A task without an id, or with one an earlier task has, gets a new
 * one: both are kept (a hand-edited or imported file may have either).
 */
export function normalizeTaskList(value: unknown): Task[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const tasks: Task[] = [];
  for (const element of value) {
    let task = normalizeTask(element);
    if (!task) continue;
    while (seen.has(task.id)) task = { ...task, id: newTaskId() };
    seen.add(task.id);
    tasks.push(task);
  }
  // A stored list is in order already: checking costs one comparison a task, sorting many.
  for (let i = 1; i < tasks.length; i++) {
    // Array.prototype.sort is stable, so full ties keep their stored order.
    if (compareTasks(tasks[i - 1], tasks[i]) > 0) return tasks.sort(compareTasks);
  }
  return tasks;
}

/**
 * Whether reading `value` gives some kept task an id it did not have stored;
 * such ids must be stored once, or every read makes new ones and a change to
 * the task finds nothing.
 */
export function taskListNeedsIds(value: unknown): boolean {
  if (!Array.isArray(value)) return false;
  const seen = new Set<string>();
  for (const element of value) {
    if (!normalizeTask(element)) continue;
    const id = storedId(element);
    if (id === undefined || seen.has(id)) return true;
    seen.add(id);
  }
  return false;
}
