import { useState } from 'preact/hooks';
import { DEFAULT_SETTINGS } from './record';

const TIME_OF_DAY = /^([01][0-9]|2[0-3]):[0-5][0-9]$/;

/** The daily reminder: on or off, and its time of day. */
export function ReminderRow(props: {
  remindAt: string | null;
  hint: string;
  onChange: (remindAt: string | null) => void;
  label?: string;
  timeLabel?: string;
}) {
  // The time shown while the reminder is off, so turning it on again keeps it.
  const [time, setTime] = useState(props.remindAt ?? DEFAULT_SETTINGS.remindAt ?? '09:00');
  // What is being typed, until it is done.
  const [draft, setDraft] = useState<string | null>(null);
  const on = props.remindAt !== null;
  const shown = props.remindAt ?? time;
  const commit = (value: string) => {
    setDraft(null);
    // A cleared or partial entry changes nothing.
    if (!on || !TIME_OF_DAY.test(value) || value === props.remindAt) return;
    setTime(value);
    props.onChange(value);
  };
  return (
    <div class="settings__row settings__row--toggle settings__reminder">
      <label class="settings__row settings__row--toggle">
        <input type="checkbox" checked={on} onChange={(event) => props.onChange(event.currentTarget.checked ? shown : null)} />
        <span class="settings__label">
          {props.label ?? 'Daily reminder'}
          <small class="settings__hint">{props.hint}</small>
        </span>
      </label>
      <input
        type="time"
        class="settings__time"
        aria-label={props.timeLabel ?? 'Reminder time'}
        value={draft ?? shown}
        disabled={!on}
        // Blink fires change on every field of the time (07:00, 07:04,
        // 07:45 while typing 07:45): the time is stored once the entry is
        // done, on leaving the field or on Enter.
        onChange={(event) => setDraft(event.currentTarget.value)}
        onBlur={(event) => commit(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit(event.currentTarget.value);
        }}
      />
    </div>
  );
}
