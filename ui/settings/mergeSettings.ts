import { DEFAULT_SETTINGS, type SettingsRecord } from './record';

/** The record after a change: the change's members replace the record's own. */
export function mergeSettings(record: SettingsRecord, change: Partial<SettingsRecord>): SettingsRecord {
  return { ...record, ...change };
}

/**
 * The members "Reset appearance" puts back: both colours, the opacity and the
 * layout, as the defaults give them.
 */
export function appearanceDefaults(): Partial<SettingsRecord> {
  const { backgroundColor, foregroundColor, backgroundOpacity, layout } = DEFAULT_SETTINGS;
  return { backgroundColor, foregroundColor, backgroundOpacity, layout };
}
