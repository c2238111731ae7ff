import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { bsEntryText } from './bsEntry';
import { isValidDayKey, type DayKey } from './daykey';
import { EndDateFields, useEndDateEntry, type EndDateEntry } from './EndDateFields';
import { MAX_TITLE_LENGTH } from './record';
import { REPEATS, type Repeat } from './repeat';
import { addTask } from './store';
import { tasksTexts, TASKS_TEXTS } from './tasksTexts';

export const NEEDS_TITLE = TASKS_TEXTS.en.needsTitle;
export const BS_SERIES_RANGE_MESSAGE = TASKS_TEXTS.en.bsSeriesRange;

/**
 * Why a task's fields cannot be stored, in the window's language, or null:
 * the one check adding and editing share.
 */
export function taskFieldsProblem(title: string, entry: EndDateEntry, repeat: Repeat, language: Language): string | null {
  const texts = tasksTexts(language);
  if (title.trim() === '') return texts.needsTitle;
  if (entry.error) return entry.error;
  if ((repeat === 'yearly' || repeat === 'monthly') && bsEntryText(entry.day, 'en') === '') return texts.bsSeriesRange;
  return null;
}

let formIds = 0;

/** The title field with its own label and its counter. */
export function TitleField(props: { value: string; onInput: (title: string) => void; language: Language; id: string }) {
  const texts = tasksTexts(props.language);
  const full = props.value.length >= MAX_TITLE_LENGTH;
  return (
    <div class="tasks__field tasks__field--grow">
      <span class="tasks__field-head">
        <label class="tasks__field-label" for={props.id}>
          {texts.taskTitle}
        </label>
        <small id={`${props.id}-count`} class={full ? 'tasks__counter tasks__counter--full' : 'tasks__counter'}>
          {texts.titleCount(props.value.length, MAX_TITLE_LENGTH)}
        </small>
      </span>
      <input
        id={props.id}
        type="text"
        class="tasks__input"
        placeholder={texts.titlePlaceholder}
        maxLength={MAX_TITLE_LENGTH}
        aria-describedby={`${props.id}-count`}
        value={props.value}
        onInput={(event) => props.onInput(event.currentTarget.value)}
      />
    </div>
  );
}

/** The repeat choice, with its label; every choice's text fits whichever is shown. */
export function RepeatField(props: { value: Repeat; onChange: (repeat: Repeat) => void; language: Language; id: string }) {
  const texts = tasksTexts(props.language);
  return (
    <div class="tasks__field">
      <label class="tasks__field-label" for={props.id}>
        {texts.repeats}
      </label>
      <select
        id={props.id}
        class="tasks__input tasks__input--repeat"
        value={props.value}
        onChange={(event) => props.onChange(event.currentTarget.value as Repeat)}
      >
        {REPEATS.map((repeat) => (
          <option key={repeat} value={repeat}>
            {texts.repeatChoices[repeat]}
          </option>
        ))}
      </select>
    </div>
  );
}

/**
 * The add form: a title with its counter and an end date that starts at today
 * and follows the day while the user has not changed it.
 */
export function TaskForm({
  today,
  report,
  language = 'en',
}: {
  today: DayKey;
  report: (message: string) => void;
  language?: Language;
}) {
  const texts = tasksTexts(language);
  const [title, setTitle] = useState('');
  const entry = useEndDateEntry(today, today, language, true);
  const [repeat, setRepeat] = useState<Repeat>('none');
  const [id] = useState(() => `task-form-${++formIds}`);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const add = async (event: Event) => {
    event.preventDefault();
    const problem = taskFieldsProblem(title, entry, repeat, language);
    if (problem) {
      report(problem);
      return;
    }
    const day = isValidDayKey(entry.day) ? entry.day : today;
    let added: unknown;
    const typed = title;
    try {
      // The entry empties as soon as the list shows the task, not when the file has it.
      added = await addTask(title, day, repeat, () => {
        if (!open.current) return;
        setTitle('');
        // The next task starts without a repeat of its own.
        setRepeat('none');
      });
    } catch (error) {
      // The entry comes back as typed (unless the user typed on), so "Add" can be pressed again.
      console.error('[tasks] write failed:', error);
      if (open.current) setTitle((now) => (now === '' ? typed : now));
      report(texts.writeFailed);
      return;
    }
    if (!added) {
      report(texts.needsTitle);
      return;
    }
    if (open.current) {
      setTitle('');
      setRepeat('none');
    }
    report(texts.taskAdded);
  };

  return (
    <form class="tasks__form" onSubmit={(event) => void add(event)}>
      <div class="tasks__form-row">
        <TitleField id={`${id}-title`} value={title} onInput={setTitle} language={language} />
        <button type="submit" class="tasks__btn tasks__btn--primary tasks__add">
          {texts.add}
        </button>
      </div>
      <div class="tasks__form-row">
        <EndDateFields entry={entry} today={today} language={language} />
        <RepeatField id={`${id}-repeat`} value={repeat} onChange={setRepeat} language={language} />
      </div>
    </form>
  );
}
