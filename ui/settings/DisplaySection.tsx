import type { Language } from '../bs';
import { ToggleRow } from './controls';
import type { SettingsRecord } from './record';
import { settingsTexts } from './settingsTexts';

/** What the widget's date shows, in which language, and whose clock it follows. */
export function DisplaySection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
  language?: Language;
}) {
  const { record, update } = props;
  const texts = settingsTexts(props.language ?? 'en');
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">{texts.display}</h2>
      <ToggleRow
        checked={record.showWeekday}
        {...texts.showWeekday}
        onToggle={(showWeekday) => update({ showWeekday })}
      />
      <ToggleRow
        checked={record.nepaliDisplay}
        {...texts.nepaliDisplay}
        onToggle={(nepaliDisplay) => update({ nepaliDisplay })}
      />
      <ToggleRow
        checked={record.clockZone === 'nepal'}
        {...texts.nepalTime}
        onToggle={(nepal) => update({ clockZone: nepal ? 'nepal' : 'local' })}
      />
      <ToggleRow
        checked={record.showAdInCalendar}
        {...texts.showAd}
        onToggle={(showAdInCalendar) => update({ showAdInCalendar })}
      />
      <ToggleRow
        checked={record.showTithiInCalendar}
        {...texts.showTithi}
        onToggle={(showTithiInCalendar) => update({ showTithiInCalendar })}
      />
      <ToggleRow
        checked={record.showFestivals}
        {...texts.showFestivals}
        onToggle={(showFestivals) => update({ showFestivals })}
      />
    </section>
  );
}
