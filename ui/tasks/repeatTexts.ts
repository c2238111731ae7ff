import { BsDate, type Language } from '../bs';
import { dateFromDayKey } from './daykey';
import type { SeriesFields } from './repeat';
import { tasksTexts } from './tasksTexts';

/** "Yearly", "Monthly", "Weekly"; empty for a task that does not repeat. */
export function repeatLabel(task: SeriesFields, language: Language = 'en'): string {
  return task.repeat ? tasksTexts(language).repeatShort[task.repeat] : '';
}

/**
 * How a series repeats, from its anchor: "Every year on Jestha 32 (BS)",
 * "Every BS month on day 32", "Every Monday"; empty for a task that does not repeat.
 */
export function repeatText(task: SeriesFields & { endDate: string }, language: Language = 'en'): string {
  if (!task.repeat) return '';
  const texts = tasksTexts(language);
  const anchor = task.anchor ?? task.endDate;
  try {
    const bs = new BsDate(dateFromDayKey(anchor));
    if (task.repeat === 'yearly') return texts.everyYearOn(bs.format('MMMM D', language));
    if (task.repeat === 'monthly') return texts.everyMonthOn(bs.getDate());
    return texts.everyWeekday(bs.format('ddd', language));
  } catch {
    return repeatLabel(task, language);
  }
}
