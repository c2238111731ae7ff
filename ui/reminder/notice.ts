import { NOTICE_BODY_MAX, NOTICE_TITLE_MAX, type DesktopNotice } from '../shell';
import { TaskStatus, classifyTask, type DayKey, type Task } from '../tasks';

/** How many titles the body lists before "and N more". */
const LISTED_TITLES = 3;

// What the host refuses in a notice (a title stored before titles were cleaned).
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/g;

/** Which tasks window filter a reminder is about: overdue ones when there are any. */
export type ReminderFilter = 'overdue' | 'today';

function cut(text: string, max: number): string {
  if (text.length <= max) return text;
  let kept = text.slice(0, max - 1);
  // Never leave half of a surrogate pair.
  if (/[\uD800-\uDBFF]$/.test(kept)) kept = kept.slice(0, -1);
  return `${kept}…`;
}

function tasksWord(count: number): string {
  return `${count} ${count === 1 ? 'task' : 'tasks'}`;
}

/**
 * The reminder of open tasks due on `today` or overdue: a summary line
 * ("3 tasks due today", "2 tasks due today, 1 overdue", "1 task overdue")
 * and the first titles, overdue ones first; null when nothing is due. Its
 * tag is the filter a click opens.
 */
export function reminderNotice(tasks: readonly Task[], today: DayKey): DesktopNotice | null {
  const overdue: string[] = [];
  const due: string[] = [];
  for (const task of tasks) {
    const status = classifyTask(task, today);
    const title = task.title.replace(CONTROL, ' ');
    if (status === TaskStatus.OVERDUE) overdue.push(title);
    else if (status === TaskStatus.TODAY) due.push(title);
  }
  if (overdue.length === 0 && due.length === 0) return null;
  let title: string;
  if (due.length === 0) title = `${tasksWord(overdue.length)} overdue`;
  else if (overdue.length === 0) title = `${tasksWord(due.length)} due today`;
  else title = `${tasksWord(due.length)} due today, ${overdue.length} overdue`;

  const titles = [...overdue, ...due];
  const more = titles.length - LISTED_TITLES;
  const tail = more > 0 ? `and ${more} more` : '';
  const lines = titles.slice(0, LISTED_TITLES);
  // Each listed title gets an even share of what the body holds.
  const share = Math.floor((NOTICE_BODY_MAX - tail.length - LISTED_TITLES) / lines.length);
  const body = [...lines.map((line) => cut(line, share)), ...(tail ? [tail] : [])].join('\n');
  const tag: ReminderFilter = overdue.length > 0 ? 'overdue' : 'today';
  return { title: cut(title, NOTICE_TITLE_MAX), body: cut(body, NOTICE_BODY_MAX), tag };
}
