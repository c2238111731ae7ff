import { Choices } from './controls';
import type { SettingsRecord } from './record';
import { LAYOUT_CHOICES, TIME_FORMAT_CHOICES } from './settingsChoices';

/** The widget's layout and the clock's time format. */
export function LayoutSection(props: { record: SettingsRecord; update: (change: Partial<SettingsRecord>) => void }) {
  const { record, update } = props;
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">Layout</h2>
      <Choices
        label="Widget layout"
        name="layout"
        choices={LAYOUT_CHOICES}
        value={record.layout}
        onChoose={(layout) => update({ layout })}
      />
      <Choices
        label="Time format"
        name="timeFormat"
        choices={TIME_FORMAT_CHOICES}
        value={record.timeFormat}
        onChoose={(timeFormat) => update({ timeFormat })}
      />
    </section>
  );
}
