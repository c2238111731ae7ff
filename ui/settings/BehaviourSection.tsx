import { chimeHour, ringOnce, speakNow } from '../chime';
import { chimeMessage } from './chimeMessage';
import { Choices, ToggleRow } from './controls';
import type { SettingsRecord } from './record';
import { ReminderRow } from './ReminderRow';
import { PLACEMENT_CHOICES, SETTINGS_STATUS, voiceFailedText } from './settingsChoices';

/** Launch at login, the hourly chime, the widget's place among the windows and the buttons that try the bell and the voice. */
export function BehaviourSection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
  /** The platform's words for launch at login. */
  startupHint: string;
  onStartupToggle: (enabled: boolean) => void;
  report: (message: string) => void;
  /** The platform's words for where the daily reminder shows. */
  reminderHint?: string;
}) {
  const { record, update, report } = props;
  // The tests sound the hour the widget's clock shows.
  const zone = record.clockZone;
  // What the utterance's own events say, not that it was queued.
  const testVoice = () => {
    let ended = false;
    const queued = speakNow(zone, (error) => {
      ended = true;
      report(error === null ? SETTINGS_STATUS.voiceSpoke : voiceFailedText(error));
    });
    if (!queued) report(SETTINGS_STATUS.voiceMissing);
    else if (!ended) report(SETTINGS_STATUS.voiceSpeaking);
  };
  const testBell = () => report(ringOnce() ? SETTINGS_STATUS.bellRang : SETTINGS_STATUS.bellMissing);
  const testChime = () => {
    const now = new Date();
    chimeHour(now, undefined, zone);
    report(chimeMessage(now, zone));
  };
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">Behaviour</h2>
      <ToggleRow
        checked={record.runOnStartup}
        label="Run on startup"
        hint={props.startupHint}
        onToggle={props.onStartupToggle}
      />
      <ToggleRow
        checked={record.hourlySpeaking}
        label="Hourly chime"
        hint="On the hour, ring the bell once per hour (3pm = 3 rings) then announce the time"
        onToggle={(hourlySpeaking) => update({ hourlySpeaking })}
      />
      <ReminderRow
        remindAt={record.remindAt}
        hint={props.reminderHint ?? ''}
        onChange={(remindAt) => update({ remindAt })}
      />
      <div class="settings__group">
        <span class="settings__label">Keep the widget</span>
        <Choices
          label="Keep the widget"
          name="placement"
          choices={PLACEMENT_CHOICES}
          value={record.placement}
          onChoose={(placement) => update({ placement })}
        />
      </div>
      <div class="settings__button-row">
        <button type="button" class="settings__btn" onClick={testVoice}>
          Test voice
        </button>
        <button type="button" class="settings__btn" onClick={testBell}>
          Test bell
        </button>
        <button type="button" class="settings__btn" onClick={testChime}>
          Test hourly chime
        </button>
      </div>
    </section>
  );
}
