import type { JSX } from 'preact';
import type { SettingsRecord } from './record';
import { formatOpacity } from './settingsChoices';

type Colour = 'backgroundColor' | 'foregroundColor';

/** The widget's colours and its background opacity. */
export function AppearanceSection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
}) {
  const { record, update } = props;
  const colour = (member: Colour) => (event: JSX.TargetedEvent<HTMLInputElement>) =>
    update({ [member]: event.currentTarget.value });
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">Appearance</h2>
      <label class="settings__row">
        <span class="settings__label">Background colour</span>
        <input
          type="color"
          class="settings__color"
          value={record.backgroundColor}
          onInput={colour('backgroundColor')}
        />
      </label>
      <label class="settings__row">
        <span class="settings__label">Text colour</span>
        <input
          type="color"
          class="settings__color"
          value={record.foregroundColor}
          onInput={colour('foregroundColor')}
        />
      </label>
      <label class="settings__row settings__row--stacked">
        <span class="settings__label">
          Background opacity
          <span class="settings__value">{formatOpacity(record.backgroundOpacity)}</span>
        </span>
        <input
          type="range"
          class="settings__range"
          min={0}
          max={1}
          step={0.05}
          value={record.backgroundOpacity}
          onInput={(event) => update({ backgroundOpacity: Number(event.currentTarget.value) })}
        />
        <small class="settings__hint">The widget becomes fully opaque while the mouse is over it.</small>
      </label>
    </section>
  );
}
