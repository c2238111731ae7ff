import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import { autostart, getCurrentWindow, getPlatform, getVersion } from '../shell';
import { AboutTab } from './AboutTab';
import { AppearanceSection } from './AppearanceSection';
import { BehaviourSection } from './BehaviourSection';
import { DisplaySection } from './DisplaySection';
import { LayoutSection } from './LayoutSection';
import { appearanceDefaults, mergeSettings } from './mergeSettings';
import { readSettings, takeSettingsNotice, writeSettings } from './persistence';
import { type Platform, platformOf } from './platformTexts';
import { DEFAULT_SETTINGS, type SettingsRecord } from './record';
import { SETTINGS_TABS, type SettingsTab } from './settingsChoices';
import { settingsTexts } from './settingsTexts';
import { useZoomKeys } from '../zoom';
import { langTag, useDocumentLanguage } from '../texts';
import '../styles/settings.css';

/** The tab an arrow key, Home or End moves to from `current`; undefined for any other key. */
export function tabAfterKey(key: string, current: number, count: number): number | undefined {
  if (key === 'ArrowRight' || key === 'ArrowDown') return (current + 1) % count;
  if (key === 'ArrowLeft' || key === 'ArrowUp') return (current + count - 1) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return undefined;
}

function closeWindow() {
  getCurrentWindow()
    .close()
    .catch((error: unknown) => console.error('[settings] close failed:', error));
}

/** The settings window: every change is stored at once; the About tab beside it. */
export function SettingsWindow() {
  const [record, setRecord] = useState<SettingsRecord>(() => ({ ...DEFAULT_SETTINGS }));
  const [loading, setLoading] = useState(true);
  const [status, setStatus] = useState('');
  const [tab, setTab] = useState<SettingsTab>('settings');
  const [version, setVersion] = useState('');
  const [platform, setPlatform] = useState<Platform>('windows');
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
      // The platform's own words are in place before the controls show.
      const [stored, answer] = await Promise.all([readSettings(), getPlatform().catch(() => null)]);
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
      setPlatform(platformOf(answer));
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

  const language = record.nepaliDisplay ? 'np' : 'en';
  const texts = settingsTexts(language);
  const words = texts.platform[platform];
  useDocumentLanguage(language);
  useZoomKeys();

  // Escape closes the window, unless a control (an open select, say) took it.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) closeWindow();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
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
      report(settingsTexts(latest.current.nepaliDisplay ? 'np' : 'en').status.writeFailed);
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
      report(words.startupFailed);
      if (open.current) redraw(0);
      return;
    }
    if (!open.current) return;
    updateSettings({ runOnStartup: enabled });
    report(enabled ? words.startupAdded : words.startupRemoved);
  };

  const resetAppearance = () => {
    updateSettings(appearanceDefaults());
    report(texts.status.appearanceReset);
  };
  const onTabKey = (event: KeyboardEvent) => {
    const current = SETTINGS_TABS.findIndex(({ value }) => value === tab);
    const next = tabAfterKey(event.key, current, SETTINGS_TABS.length);
    if (next === undefined) return;
    event.preventDefault();
    // Tabs follow the focus, as a tab list's arrow keys do.
    setTab(SETTINGS_TABS[next].value);
    document.getElementById(`settings-tab-${SETTINGS_TABS[next].value}`)?.focus();
  };

  if (loading) return <div class="settings settings--loading">{settingsTexts('en').loading}</div>;

  return (
    <div class="settings" lang={langTag(language)}>
      <h1 class="settings__title">{texts.title}</h1>
      <div class="settings__tabs" role="tablist" aria-label={texts.tabsLabel} onKeyDown={onTabKey}>
        {SETTINGS_TABS.map(({ value }) => (
          <button
            key={value}
            id={`settings-tab-${value}`}
            type="button"
            role="tab"
            aria-selected={tab === value}
            aria-controls={`settings-panel-${value}`}
            tabIndex={tab === value ? 0 : -1}
            class={tab === value ? 'settings__tab settings__tab--active' : 'settings__tab'}
            onClick={() => setTab(value)}
          >
            {texts.tabs[value]}
          </button>
        ))}
      </div>

      <div
        class="settings__panel"
        role="tabpanel"
        id={`settings-panel-${tab}`}
        aria-labelledby={`settings-tab-${tab}`}
      >
      {tab === 'settings' ? (
        <>
          <BehaviourSection
            language={language}
            record={record}
            update={updateSettings}
            startupHint={words.startupHint}
            reminderHint={words.reminderHint}
            onStartupToggle={(enabled) => void toggleStartup(enabled)}
            report={report}
          />
          <LayoutSection record={record} update={updateSettings} language={language} />
          <DisplaySection record={record} update={updateSettings} language={language} />
          <AppearanceSection record={record} update={updateSettings} language={language} />
        </>
      ) : (
        <AboutTab version={version} platform={platform} language={language} report={report} />
      )}
      </div>

      <footer class="settings__footer">
        <p class="settings__status" role="status" aria-live="polite">
          {status}
        </p>
        {/* One group, so that a long status or long texts move both buttons to the next line together. */}
        <div class="settings__footer-buttons">
          {tab === 'settings' && (
            <button type="button" class="settings__btn" onClick={resetAppearance}>
              {texts.resetAppearance}
            </button>
          )}
          <button type="button" class="settings__btn settings__btn--primary" onClick={closeWindow}>
            {texts.close}
          </button>
        </div>
      </footer>
    </div>
  );
}
