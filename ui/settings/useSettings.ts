import { useEffect, useState } from 'preact/hooks';
import { readSettings } from './persistence';
import {
  DEFAULT_SETTINGS,
  SETTINGS_CHANGED_EVENT,
  normalizeSettings,
  type SettingsRecord,
} from './record';
import { listen, type UnlistenFn } from '../shell';

/**
 * The view's copy of the settings: the defaults at first, then the stored
 * record, then every broadcast record, normalised as a read would be (any
 * page may send the event).
 */
export function useSettings(): SettingsRecord {
  const [settings, setSettings] = useState<SettingsRecord>(() => ({ ...DEFAULT_SETTINGS }));

  useEffect(() => {
    let open = true;
    let unlisten: UnlistenFn | undefined;

    (async () => {
      const stored = await readSettings();
      if (!open) return;
      setSettings(stored);
      const stop = await listen<unknown>(SETTINGS_CHANGED_EVENT, (payload) => {
        if (open && typeof payload === 'object' && payload !== null && !Array.isArray(payload)) {
          setSettings(normalizeSettings(payload));
        }
      });
      if (open) unlisten = stop;
      else stop();
    })().catch((error: unknown) => console.error('[widget] settings listener failed:', error));

    return () => {
      open = false;
      unlisten?.();
    };
  }, []);

  return settings;
}
