import { useEffect, useRef, useState } from 'preact/hooks';
import { bsLocales, type Language } from '../bs';
import { langTag } from '../texts';
import { BsDatePicker } from './BsDatePicker';
import { bsEntryText, readBsEntry } from './bsEntry';
import { Icon } from './cardParts';
import { adDateText } from './dateTexts';
import { adEntryText, asciiDigits, bsEntryMessage, digitsOf, isSettledBsText, readAdEntry } from './dateEntry';
import { isValidDayKey, type DayKey } from './daykey';
import { followDay } from './followDay';
import { tasksTexts } from './tasksTexts';

/** What the end-date fields hold: the day, and what is still typed but not a day. */
export interface EndDateEntry {
  day: string;
  setDay: (day: string) => void;
  adDraft: string | null;
  setAdDraft: (text: string | null) => void;
  bsDraft: string | null;
  setBsDraft: (text: string | null) => void;
  /** Why the typed dates are not a day, in the window's language; null when they are. */
  error: string | null;
}

/**
 * The end date of a form: it starts at `start` and, when `followToday`,
 * follows the day while the user has not changed it.
 */
export function useEndDateEntry(start: string, today: DayKey, language: Language, followToday: boolean): EndDateEntry {
  const [day, setDay] = useState(start);
  const [adDraft, setAdDraft] = useState<string | null>(null);
  const [bsDraft, setBsDraft] = useState<string | null>(null);
  const previousDay = useRef(today);
  // Read when the day turns.
  const typing = useRef(false);
  typing.current = bsDraft !== null;

  useEffect(() => {
    const before = previousDay.current;
    if (before === today) return;
    previousDay.current = today;
    // A date the user is typing is what is to be stored, even the old day.
    if (followToday) setDay((entry) => followDay(entry, before, today, typing.current));
  }, [today, followToday]);

  const texts = tasksTexts(language);
  let error: string | null = null;
  if (adDraft !== null && adDraft.trim() !== '' && readAdEntry(adDraft) === null) error = texts.adFormat;
  const bs = bsDraft === null || bsDraft.trim() === '' ? null : readBsEntry(bsDraft);
  if (bs && !bs.ok) error = bsEntryMessage(bs.message, texts, bsLocales[language].month.long);
  return { day, setDay, adDraft, setAdDraft, bsDraft, setBsDraft, error };
}

let fieldIds = 0;

/** The AD and BS end-date fields, the BS picker beside them and the AD day in words. */
export function EndDateFields(props: { entry: EndDateEntry; today: DayKey; language: Language }) {
  const { entry, today, language } = props;
  const texts = tasksTexts(language);
  const [picking, setPicking] = useState(false);
  const [id] = useState(() => `end-date-${++fieldIds}`);
  const pickButton = useRef<HTMLButtonElement>(null);
  const { day, adDraft, bsDraft } = entry;

  const adText = adDraft ?? (isValidDayKey(day) ? adEntryText(day, language) : '');
  const bsText = bsDraft ?? bsEntryText(day, language);
  const invalid = entry.error !== null;

  const typeAd = (text: string) => {
    entry.setBsDraft(null);
    const typed = readAdEntry(text);
    // A whole date in its usual form is the day's own text; anything else stays as typed.
    entry.setAdDraft(typed && asciiDigits(text) === typed ? null : text);
    if (typed) entry.setDay(typed);
  };
  const typeBs = (text: string) => {
    entry.setBsDraft(text);
    entry.setAdDraft(null);
    const typed = readBsEntry(text);
    // The AD field follows a BS date once its last number is complete.
    if (typed.ok && isSettledBsText(text)) entry.setDay(typed.day);
  };
  const leaveBs = () => {
    if (bsDraft === null) return;
    const typed = readBsEntry(bsDraft);
    if (!typed.ok) return;
    entry.setDay(typed.day);
    // Shown in the digits it was typed in, whatever the display language.
    entry.setBsDraft(bsEntryText(typed.day, digitsOf(bsDraft, language)));
  };
  const leaveAd = () => {
    if (adDraft !== null && readAdEntry(adDraft)) entry.setAdDraft(null);
  };
  const pick = (picked: DayKey) => {
    entry.setDay(picked);
    entry.setAdDraft(null);
    entry.setBsDraft(null);
    setPicking(false);
    pickButton.current?.focus();
  };
  const closePicker = () => {
    setPicking(false);
    pickButton.current?.focus();
  };

  return (
    <div class="tasks__dates">
      <div class="tasks__field">
        <label class="tasks__field-label" for={`${id}-ad`}>
          {texts.adDate}
        </label>
        <input
          id={`${id}-ad`}
          type="text"
          class={invalid && adDraft !== null ? 'tasks__input tasks__input--ad tasks__input--invalid' : 'tasks__input tasks__input--ad'}
          placeholder={texts.adPlaceholder}
          inputMode="numeric"
          autoComplete="off"
          aria-describedby={`${id}-words`}
          aria-invalid={invalid && adDraft !== null ? 'true' : 'false'}
          value={adText}
          onInput={(event) => typeAd(event.currentTarget.value)}
          onBlur={leaveAd}
        />
      </div>
      <div class="tasks__field">
        <label class="tasks__field-label" for={`${id}-bs`}>
          {texts.bsDate}
        </label>
        <span class="tasks__bs">
          <input
            id={`${id}-bs`}
            type="text"
            lang={langTag(digitsOf(bsText, language))}
            class={invalid && bsDraft !== null ? 'tasks__input tasks__input--bs tasks__input--invalid' : 'tasks__input tasks__input--bs'}
            placeholder={texts.bsPlaceholder}
            inputMode="numeric"
            autoComplete="off"
            aria-describedby={`${id}-words`}
            aria-invalid={invalid && bsDraft !== null ? 'true' : 'false'}
            value={bsText}
            onInput={(event) => typeBs(event.currentTarget.value)}
            onBlur={leaveBs}
          />
          <button
            ref={pickButton}
            type="button"
            class="task__action"
            title={texts.pickOnCalendar}
            aria-label={texts.pickOnCalendar}
            aria-expanded={picking ? 'true' : 'false'}
            onClick={() => setPicking((open) => !open)}
          >
            <Icon name="fa-calendar-days" />
          </button>
        </span>
      </div>
      <span class="tasks__bs-ad" id={`${id}-words`}>
        {isValidDayKey(day) && !invalid ? adDateText(day, language) : ''}
      </span>
      {picking && (
        <BsDatePicker value={day} today={today} language={language} onPick={pick} onClose={closePicker} />
      )}
      {entry.error && (
        <p class="tasks__bs-error" role="alert">
          {entry.error}
        </p>
      )}
    </div>
  );
}
