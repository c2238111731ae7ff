import { useEffect, useRef, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { BsDatePicker } from './BsDatePicker';
import { bsEntryText, readBsEntry } from './bsEntry';
import { Icon } from './cardParts';
import { WRITE_FAILED_MESSAGE } from './cardState';
import { adDateText } from './dateTexts';
import { isValidDayKey, type DayKey } from './daykey';
import { followDay } from './followDay';
import { MAX_TITLE_LENGTH } from './record';
import type { Repeat } from './repeat';
import { addTask } from './store';

export const NEEDS_TITLE = 'A task needs a title.';
export const BS_SERIES_RANGE_MESSAGE = 'A task that repeats by the BS calendar needs a date from BS 2000 to 2090.';

const REPEAT_CHOICES: readonly { value: Repeat; label: string }[] = [
  { value: 'none', label: 'Does not repeat' },
  { value: 'yearly', label: 'Every year (BS date)' },
  { value: 'monthly', label: 'Every month (BS day)' },
  { value: 'weekly', label: 'Every week' },
];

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
  const [title, setTitle] = useState('');
  const [endEntry, setEndEntry] = useState<string>(today);
  // What the user is typing as a BS date; null while the field shows the end date's own.
  const [bsDraft, setBsDraft] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  const [repeat, setRepeat] = useState<Repeat>('none');
  const previousDay = useRef(today);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  // Read when the day turns: a BS date the user typed stays as typed.
  const typingBs = useRef(false);
  typingBs.current = bsDraft !== null;
  useEffect(() => {
    const before = previousDay.current;
    if (before === today) return;
    previousDay.current = today;
    setEndEntry((entry) => followDay(entry, before, today, typingBs.current));
  }, [today]);

  const bsText = bsDraft ?? bsEntryText(endEntry, language);
  const bsEntry = bsDraft === null || bsDraft.trim() === '' ? null : readBsEntry(bsDraft);
  const bsError = bsEntry && !bsEntry.ok ? bsEntry.message : null;

  const typeBs = (text: string) => {
    setBsDraft(text);
    const entry = readBsEntry(text);
    // The AD field follows every BS date the table holds.
    if (entry.ok) setEndEntry(entry.day);
  };
  const pick = (day: DayKey) => {
    setEndEntry(day);
    setBsDraft(null);
    setPicking(false);
  };

  const add = async (event: Event) => {
    event.preventDefault();
    if (title.trim() === '') {
      report(NEEDS_TITLE);
      return;
    }
    if (bsError) {
      report(bsError);
      return;
    }
    const day = isValidDayKey(endEntry) ? endEntry : today;
    if ((repeat === 'yearly' || repeat === 'monthly') && bsEntryText(day, 'en') === '') {
      report(BS_SERIES_RANGE_MESSAGE);
      return;
    }
    let added: unknown;
    const typed = title;
    try {
      // The entry empties as soon as the list shows the task, not when the file has it.
      added = await addTask(title, endEntry, repeat, () => {
        if (open.current) setTitle('');
      });
    } catch (error) {
      // The entry comes back as typed (unless the user typed on), so "Add" can be pressed again.
      console.error('[tasks] write failed:', error);
      if (open.current) setTitle((now) => (now === '' ? typed : now));
      report(WRITE_FAILED_MESSAGE);
      return;
    }
    if (!added) {
      report(NEEDS_TITLE);
      return;
    }
    if (open.current) setTitle('');
    report('Task added.');
  };

  const full = title.length >= MAX_TITLE_LENGTH;
  return (
    <form class="tasks__form" onSubmit={(event) => void add(event)}>
      <div class="tasks__field tasks__field--grow">
        <input
          type="text"
          class="tasks__input"
          placeholder="What needs doing?"
          maxLength={MAX_TITLE_LENGTH}
          value={title}
          onInput={(event) => setTitle(event.currentTarget.value)}
        />
        <small class={full ? 'tasks__counter tasks__counter--full' : 'tasks__counter'}>
          {`${title.length}/${MAX_TITLE_LENGTH}`}
        </small>
      </div>
      <label class="tasks__field">
        <span class="tasks__field-label">End date</span>
        <input
          type="date"
          class="tasks__input tasks__input--date"
          value={endEntry}
          onInput={(event) => {
            setEndEntry(event.currentTarget.value);
            setBsDraft(null);
          }}
        />
      </label>
      <button type="submit" class="tasks__btn tasks__btn--primary">
        Add
      </button>
      <div class="tasks__form-row">
        <label class="tasks__field">
          <span class="tasks__field-label">BS date</span>
          <span class="tasks__bs">
            <input
              type="text"
              class={bsError ? 'tasks__input tasks__input--bs tasks__input--invalid' : 'tasks__input tasks__input--bs'}
              placeholder={language === 'np' ? '२०८२-०८-२९' : '2082-08-29'}
              inputMode="numeric"
              aria-invalid={bsError ? 'true' : 'false'}
              value={bsText}
              onInput={(event) => typeBs(event.currentTarget.value)}
              onBlur={() => {
                if (bsEntry?.ok) setBsDraft(null);
              }}
            />
            <button
              type="button"
              class="task__action"
              title="Pick on the BS calendar"
              aria-label="Pick on the BS calendar"
              aria-expanded={picking ? 'true' : 'false'}
              onClick={() => setPicking((open) => !open)}
            >
              <Icon name="fa-calendar-days" />
            </button>
          </span>
        </label>
        {isValidDayKey(endEntry) && !bsError && <span class="tasks__bs-ad">{adDateText(endEntry)}</span>}
        <label class="tasks__field">
          <span class="tasks__field-label">Repeats</span>
          <select
            class="tasks__input tasks__input--repeat"
            value={repeat}
            onChange={(event) => setRepeat(event.currentTarget.value as Repeat)}
          >
            {REPEAT_CHOICES.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
        {picking && (
          <BsDatePicker
            value={endEntry}
            today={today}
            language={language}
            onPick={pick}
            onClose={() => setPicking(false)}
          />
        )}
      </div>
      {bsError && (
        <p class="tasks__bs-error" role="alert">
          {bsError}
        </p>
      )}
    </form>
  );
}
