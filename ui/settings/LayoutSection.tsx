import type { Language } from '../bs';
import { Choices } from './controls';
import type { SettingsRecord } from './record';
import { LAYOUTS, TIME_FORMATS } from './record';
import { settingsTexts } from './settingsTexts';

/** The widget's layout and the clock's time format. */
export function LayoutSection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
  language?: Language;
}) {
  const { record, update } = props;
  const texts = settingsTexts(props.language ?? 'en');
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">{texts.layout}</h2>
      <Choices
        label={texts.widgetLayout}
        name="layout"
        choices={LAYOUTS.map((value) => ({ value, ...texts.layouts[value] }))}
        value={record.layout}
        onChoose={(layout) => update({ layout })}
      />
      <Choices
        label={texts.timeFormat}
        name="timeFormat"
        choices={TIME_FORMATS.map((value) => ({ value, ...texts.timeFormats[value] }))}
        value={record.timeFormat}
        onChoose={(timeFormat) => update({ timeFormat })}
      />
    </section>
  );
}
