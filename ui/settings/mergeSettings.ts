import { DEFAULT_SETTINGS } from './index';
import type { SettingsRecord } from './index';

/** The record after a change: the change's members replace the record's own. */
export function mergeSettings(record: SettingsRecord, change: Partial<SettingsRecord>): SettingsRecord {
  return { ...record, ...change };
}

/**
 * The members "Reset appearance" puts back: both colours, the opacity and the
 * layout. Read at call time so the defaults stay defined in one place.
 */
export function appearanceDefaults(): Partial<SettingsRecord> {
  const { backgroundColor, foregroundColor, backgroundOpacity, layout } = DEFAULT_SETTINGS;
  return { backgroundColor, foregroundColor, backgroundOpacity, layout };
}
