import type { Choice } from './settingsChoices';

/** A checkbox row with its label and a hint under it. */
export function ToggleRow(props: {
  checked: boolean;
  label: string;
  hint: string;
  onToggle: (checked: boolean) => void;
}) {
  return (
    <label class="settings__row settings__row--toggle">
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(event) => props.onToggle(event.currentTarget.checked)}
      />
      <span class="settings__label">
        {props.label}
        <small class="settings__hint">{props.hint}</small>
      </span>
    </label>
  );
}

/**
 * A group of radio choices, each with its label and hint. `stacked` puts one
 * choice a line, for labels too long to share one.
 */
export function Choices<V extends string>(props: {
  label: string;
  name: string;
  choices: readonly Choice<V>[];
  value: V;
  onChoose: (value: V) => void;
  stacked?: boolean;
}) {
  return (
    <div
      class={props.stacked ? 'settings__choices settings__choices--stacked' : 'settings__choices'}
      role="radiogroup"
      aria-label={props.label}
    >
      {props.choices.map((choice) => {
        const active = choice.value === props.value;
        return (
          <label
            key={choice.value}
            class={active ? 'settings__choice settings__choice--active' : 'settings__choice'}
          >
            <input
              type="radio"
              name={props.name}
              value={choice.value}
              checked={active}
              onChange={() => props.onChoose(choice.value)}
            />
            <span class="settings__label">
              {choice.label}
              <small class="settings__hint">{choice.hint}</small>
            </span>
          </label>
        );
      })}
    </div>
  );
}
