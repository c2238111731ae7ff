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
  const on = props.remindAt !== null;
  const shown = props.remindAt ?? time;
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
        value={shown}
        disabled={!on}
        onChange={(event) => {
          const value = event.currentTarget.value;
          // A cleared or partial entry changes nothing.
          if (!TIME_OF_DAY.test(value)) return;
          setTime(value);
          props.onChange(value);
        }}
      />
    </div>
  );
}
