import { useState } from 'preact/hooks';
import type { Language } from '../bs';
import { chimeHour, ringOnce, speakNow, twelveHour } from '../chime';
import { Choices, ToggleRow } from './controls';
import { PLACEMENTS, type SettingsRecord } from './record';
import { ReminderRow } from './ReminderRow';
import { settingsTexts } from './settingsTexts';

/** Launch at login, the hourly chime with the buttons that try it, the daily reminder and the widget's place among the windows. */
export function BehaviourSection(props: {
  record: SettingsRecord;
  update: (change: Partial<SettingsRecord>) => void;
  /** The platform's words for launch at login. */
  startupHint: string;
  onStartupToggle: (enabled: boolean) => void;
  report: (message: string) => void;
  /** The platform's words for where the daily reminder shows. */
  reminderHint?: string;
  language?: Language;
}) {
  const { record, update, report } = props;
  const texts = settingsTexts(props.language ?? 'en');
  // What the last test did, shown beside its buttons so it is in view.
  const [tried, setTried] = useState('');
  const tell = (message: string) => {
    setTried(message);
    report(message);
  };
  // The tests sound the hour the widget's clock shows.
  const zone = record.clockZone;
  // What the utterance's own events say, not that it was queued.
  const testVoice = () => {
    let ended = false;
    const queued = speakNow(zone, (error) => {
      ended = true;
      tell(error === null ? texts.status.voiceSpoke : texts.voiceFailed(error));
    });
    if (!queued) tell(texts.status.voiceMissing);
    else if (!ended) tell(texts.status.voiceSpeaking);
  };
  const testBell = () => tell(ringOnce() ? texts.status.bellRang : texts.status.bellMissing);
  const testChime = () => {
    const now = new Date();
    chimeHour(now, undefined, zone);
    tell(texts.chiming(twelveHour(now, zone)));
  };
  return (
    <section class="settings__section">
      <h2 class="settings__section-title">{texts.behaviour}</h2>
      <ToggleRow
        checked={record.runOnStartup}
        label={texts.runOnStartup}
        hint={props.startupHint}
        onToggle={props.onStartupToggle}
      />
      <ToggleRow
        checked={record.hourlySpeaking}
        {...texts.hourlyChime}
        onToggle={(hourlySpeaking) => update({ hourlySpeaking })}
      />
      <div class="settings__button-row settings__tests">
        <button type="button" class="settings__btn" onClick={testVoice}>
          {texts.testVoice}
        </button>
        <button type="button" class="settings__btn" onClick={testBell}>
          {texts.testBell}
        </button>
        <button type="button" class="settings__btn" onClick={testChime}>
          {texts.testChime}
        </button>
        <span class="settings__test-result">{tried}</span>
      </div>
      <ReminderRow
        remindAt={record.remindAt}
        hint={props.reminderHint ?? ''}
        label={texts.dailyReminder}
        timeLabel={texts.reminderTime}
        onChange={(remindAt) => update({ remindAt })}
      />
      <div class="settings__group" role="group" aria-labelledby="keep-widget">
        <span class="settings__label" id="keep-widget">
          {texts.keepWidget}
        </span>
        <Choices
          label={texts.keepWidget}
          name="placement"
          stacked
          choices={PLACEMENTS.map((value) => ({ value, ...texts.placements[value] }))}
          value={record.placement}
          onChoose={(placement) => update({ placement })}
        />
      </div>
    </section>
  );
}
