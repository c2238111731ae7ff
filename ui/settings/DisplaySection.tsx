import { ToggleRow } from './controls';
import type { SettingsRecord } from './record';

/** What the widget's date shows, in which language, and whose clock it follows. */
export function DisplaySection(props: { record: SettingsRecord; update: (change: Partial<SettingsRecord>) => void }) {
  const { record, update } = props;
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">Display</h2>
      <ToggleRow
        checked={record.showWeekday}
        label="Show the day before the date"
        hint="e.g. “Sun, Shrawan 28, 2083”. The short form is used so the date still fits; the full name is in the slide-up calendar."
        onToggle={(showWeekday) => update({ showWeekday })}
      />
      <ToggleRow
        checked={record.nepaliDisplay}
        label="Nepali display"
        hint="Show the widget’s date, clock and calendar in Nepali — all text and numerals. This window and the tasks window stay in English."
        onToggle={(nepaliDisplay) => update({ nepaliDisplay })}
      />
      <ToggleRow
        checked={record.clockZone === 'nepal'}
        label="Nepal time"
        hint="Show the date and time in Nepal, wherever this computer is. The calendar’s today and the hourly chime follow it; tasks keep this computer’s days."
        onToggle={(nepal) => update({ clockZone: nepal ? 'nepal' : 'local' })}
      />
      <ToggleRow
        checked={record.showAdInCalendar}
        label="Show AD dates in the calendar"
        hint="Each day of the slide-up calendar also shows its AD day in a corner, with the month’s short name where an AD month begins."
        onToggle={(showAdInCalendar) => update({ showAdInCalendar })}
      />
      <ToggleRow
        checked={record.showTithiInCalendar}
        label="Show tithis in the calendar"
        hint="Each day of the slide-up calendar carries its tithi at sunrise, as printed patros do, with Purnima and Amavasya as moons. Hover a day for its lunar month and tithi."
        onToggle={(showTithiInCalendar) => update({ showTithiInCalendar })}
      />
      <ToggleRow
        checked={record.showFestivals}
        label="Show festivals and holidays"
        hint="Saturdays and public holidays are red in the calendar, and each festival is named on its day, reckoned by the patro’s rules. The Government of Nepal publishes the official list of holidays each year."
        onToggle={(showFestivals) => update({ showFestivals })}
      />
    </section>
  );
}
