import type { JSX } from 'preact';
import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import { autostart, getCurrentWindow, getVersion, openExternal } from '../shell';
import { chimeHour, ringOnce, speakNow } from '../chime';
import { DEFAULT_SETTINGS, readSettings, writeSettings } from './index';
import type { SettingsRecord } from './index';
import { chimeMessage } from './chimeMessage';
import { DEVELOPER, mailtoLink, whatsappLink } from './developer';
import { appearanceDefaults, mergeSettings } from './mergeSettings';
import {
  LAYOUT_CHOICES,
  SETTINGS_STATUS,
  SETTINGS_TABS,
  TIME_FORMAT_CHOICES,
  formatOpacity,
} from './settingsChoices';
import type { Choice, SettingsTab } from './settingsChoices';
import { takeSettingsNotice } from './persistence';
import { shortenLink } from './shortenLink';
import '../styles/settings.css';

/** A link that opens in the user's default program instead of this web view. */
export function ExternalLink({ href, text }: { href: string; text?: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    openExternal(href).catch((error: unknown) => console.error('[about] could not open link:', error));
  };
  return (
    <a class="settings__link" href={href} onClick={open}>
      {text ?? href}
    </a>
  );
}

const ABOUT_LEADS = [
  'Velmorane is a small always-on-top desk widget for the Nepali calendar. It shows today’s Bikram Sambat date beside the clock, opens a full BS month view when the date is clicked, counts the hour out on a bell, and keeps a task list whose deadlines tint the bell — so a missed one is visible without opening anything.',
  'It runs entirely offline. BS dates come from conversion tables bundled in the app, the bell is synthesised as it plays, and the time is spoken by a voice already installed in Windows. There is no account, no network request and no telemetry: your settings and tasks stay in two plain JSON files under your own AppData folder.',
];
const ABOUT_NOTE =
  'Found a bug, or is something you would use every day missing? Write to the email above — bug reports and feature requests are equally welcome.';

type Toggle = 'hourlySpeaking' | 'showWeekday' | 'nepaliDisplay';

function ToggleRow(props: {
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

function Choices<V extends string>(props: {
  label: string;
  name: string;
  choices: readonly Choice<V>[];
  value: V;
  onChoose: (value: V) => void;
}) {
  return (
    <div class="settings__choices" role="radiogroup" aria-label={props.label}>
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

export function SettingsWindow() {
  const [record, setRecord] = useState<SettingsRecord>(() => ({ ...DEFAULT_SETTINGS }));
  const [loading, setLoading] = useState(true);
  const [status, setStatus] = useState('');
  const [tab, setTab] = useState<SettingsTab>('settings');
  const [version, setVersion] = useState('');
  // Quick changes must each build on the one before, even before a redraw.
  const latest = useRef(record);
  // Counts the writes started, so only the last one's failure resets the controls.
  const writes = useRef(0);
  const open = useRef(true);
  // Draws again with unchanged state, so a refused checkbox shows the record.
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    open.current = true;
    void (async () => {
      const stored = await readSettings();
      let runOnStartup = stored.runOnStartup;
      try {
        runOnStartup = await autostart.isEnabled();
      } catch (error) {
        console.error('[autostart] status check failed:', error);
      }
      if (!open.current) return;
      const loaded = { ...stored, runOnStartup };
      latest.current = loaded;
      setRecord(loaded);
      setLoading(false);
      // A damaged settings.json kept aside, told once in the window that reads it.
      const notice = await takeSettingsNotice();
      if (notice && open.current) setStatus(notice);
    })();
    getVersion().then(
      (text) => {
        if (open.current) setVersion(text);
      },
      (error: unknown) => console.error('[about] version lookup failed:', error),
    );
    return () => {
      open.current = false;
    };
  }, []);

  const report = (message: string) => {
    if (open.current) setStatus(message);
  };

  const updateSettings = (change: Partial<SettingsRecord>) => {
    const next = mergeSettings(latest.current, change);
    latest.current = next;
    setRecord(next);
    const write = ++writes.current;
    writeSettings(next).catch(async (error: unknown) => {
      console.error('[settings] write failed:', error);
      report(SETTINGS_STATUS.writeFailed);
      // The host's copy is back on the file: show what is stored, unless a
      // later change is already on its way.
      const stored = await readSettings();
      if (!open.current || write !== writes.current) return;
      latest.current = stored;
      setRecord(stored);
    });
  };

  const toggleStartup = async (enabled: boolean) => {
    try {
      await (enabled ? autostart.enable() : autostart.disable());
    } catch (error) {
      console.error('[autostart] toggle failed:', error);
      report(SETTINGS_STATUS.startupFailed);
      if (open.current) redraw(0);
      return;
    }
    if (!open.current) return;
    updateSettings({ runOnStartup: enabled });
    report(enabled ? SETTINGS_STATUS.startupAdded : SETTINGS_STATUS.startupRemoved);
  };

  const testVoice = () => report(speakNow() ? SETTINGS_STATUS.voiceSpoke : SETTINGS_STATUS.voiceMissing);
  const testBell = () => report(ringOnce() ? SETTINGS_STATUS.bellRang : SETTINGS_STATUS.bellMissing);
  const testChime = () => {
    const now = new Date();
    chimeHour(now);
    report(chimeMessage(now));
  };
  const resetAppearance = () => {
    updateSettings(appearanceDefaults());
    report(SETTINGS_STATUS.appearanceReset);
  };
  const close = () => {
    getCurrentWindow()
      .close()
      .catch((error: unknown) => console.error('[settings] close failed:', error));
  };

  if (loading) return <div class="settings settings--loading">Loading settings…</div>;

  const toggle = (member: Toggle) => (checked: boolean) => updateSettings({ [member]: checked });
  const colour = (member: 'backgroundColor' | 'foregroundColor') =>
    (event: JSX.TargetedEvent<HTMLInputElement>) => updateSettings({ [member]: event.currentTarget.value });

  return (
    <div class="settings">
      <h1 class="settings__title">Velmorane Settings</h1>
      <div class="settings__tabs" role="tablist" aria-label="Settings sections">
        {SETTINGS_TABS.map(({ value, label }) => (
          <button
            key={value}
            type="button"
            role="tab"
            aria-selected={tab === value}
            class={tab === value ? 'settings__tab settings__tab--active' : 'settings__tab'}
            onClick={() => setTab(value)}
          >
            {label}
          </button>
        ))}
      </div>

      {tab === 'settings' ? (
        <>
          <section class="settings__section">
            <h2 class="settings__section-title">Behaviour</h2>
            <ToggleRow
              checked={record.runOnStartup}
              label="Run on startup"
              hint="Launch Velmorane when Windows starts"
              onToggle={(checked) => void toggleStartup(checked)}
            />
            <ToggleRow
              checked={record.hourlySpeaking}
              label="Hourly chime"
              hint="On the hour, ring the bell once per hour (3pm = 3 rings) then announce the time"
              onToggle={toggle('hourlySpeaking')}
            />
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

          <section class="settings__section">
            <h2 class="settings__section-title">Layout</h2>
            <Choices
              label="Widget layout"
              name="layout"
              choices={LAYOUT_CHOICES}
              value={record.layout}
              onChoose={(layout) => updateSettings({ layout })}
            />
            <Choices
              label="Time format"
              name="timeFormat"
              choices={TIME_FORMAT_CHOICES}
              value={record.timeFormat}
              onChoose={(timeFormat) => updateSettings({ timeFormat })}
            />
          </section>

          <section class="settings__section">
            <h2 class="settings__section-title">Display</h2>
            <ToggleRow
              checked={record.showWeekday}
              label="Show the day before the date"
              hint="e.g. “Sun, Shrawan 28, 2083”. The short form is used so the date still fits; the full name is in the slide-up calendar."
              onToggle={toggle('showWeekday')}
            />
            <ToggleRow
              checked={record.nepaliDisplay}
              label="Nepali display"
              hint="Show the widget’s date, clock and calendar in Nepali — all text and numerals. This window and the tasks window stay in English."
              onToggle={toggle('nepaliDisplay')}
            />
          </section>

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
                onInput={(event) => updateSettings({ backgroundOpacity: Number(event.currentTarget.value) })}
              />
              <small class="settings__hint">The widget becomes fully opaque while the mouse is over it.</small>
            </label>
          </section>

          <p class="settings__status" role="status">
            {status}
          </p>
        </>
      ) : (
        <section class="settings__section settings__about">
          {ABOUT_LEADS.map((text) => (
            <p key={text} class="settings__about-lead">
              {text}
            </p>
          ))}
          <h2 class="settings__section-title">Application</h2>
          <dl class="settings__about-list">
            <dt>Name</dt>
            <dd>Velmorane</dd>
            <dt>Version</dt>
            <dd>{version || '…'}</dd>
          </dl>
          <h2 class="settings__section-title">Developer</h2>
          <dl class="settings__about-list">
            <dt>Name</dt>
            <dd>{DEVELOPER.name}</dd>
            <dt>Website</dt>
            <dd>
              <ExternalLink href={DEVELOPER.website} text={shortenLink(DEVELOPER.website)} />
            </dd>
            <dt>WhatsApp</dt>
            <dd>
              <ExternalLink href={whatsappLink(DEVELOPER.whatsapp)} text={DEVELOPER.whatsapp} />
            </dd>
            <dt>LinkedIn</dt>
            <dd>
              <ExternalLink href={DEVELOPER.linkedin} text={shortenLink(DEVELOPER.linkedin)} />
            </dd>
            <dt>Email</dt>
            <dd>
              <ExternalLink href={mailtoLink(DEVELOPER.email)} text={DEVELOPER.email} />
            </dd>
          </dl>
          <p class="settings__about-note">{ABOUT_NOTE}</p>
        </section>
      )}

      <footer class="settings__footer">
        {tab === 'settings' && (
          <button type="button" class="settings__btn" onClick={resetAppearance}>
            Reset appearance
          </button>
        )}
        <button type="button" class="settings__btn settings__btn--primary" onClick={close}>
          Close
        </button>
      </footer>
    </div>
  );
}
