import { emit, openStoreOnce, takeStoreNotice, type Store } from '../shell';
import {
  DEFAULT_SETTINGS,
  normalizeSettings,
  SETTINGS_AUTO_SAVE_MS,
  SETTINGS_CHANGED_EVENT,
  SETTINGS_FILE,
  SETTINGS_KEY,
  type SettingsRecord,
} from './record';

function openSettingsStore(): Promise<Store> {
  return openStoreOnce(SETTINGS_FILE, { autoSave: SETTINGS_AUTO_SAVE_MS });
}

/** The stored record, normalised; the defaults (logged) when the store cannot be read. */
export async function readSettings(): Promise<SettingsRecord> {
  try {
    const store = await openSettingsStore();
    return normalizeSettings(await store.get(SETTINGS_KEY));
  } catch (error) {
    console.error('[settings] read failed, using defaults:', error);
    return { ...DEFAULT_SETTINGS };
  }
}

/** What the user is to be told about settings.json, once; undefined when nothing. */
export function takeSettingsNotice(): Promise<string | undefined> {
  return takeStoreNotice(openSettingsStore, 'settings');
}

// Writes run one after another, so the last one started is the one that stays.
let queue: Promise<unknown> = Promise.resolve();

async function applyWrite(record: SettingsRecord): Promise<SettingsRecord> {
  const normalized = normalizeSettings(record);
  const store = await openSettingsStore();
  await store.set(SETTINGS_KEY, normalized);
  await store.save();
  await emit(SETTINGS_CHANGED_EVENT, normalized);
  return normalized;
}

/**
 * Stores the whole record (missing members at their defaults, nothing merged),
 * saves at once and broadcasts it. Rejects with the first failure, after which
 * nothing more of this write happens.
 */
export function writeSettings(record: SettingsRecord): Promise<SettingsRecord> {
  const write = queue.then(() => applyWrite(record));
  queue = write.catch(() => undefined);
  return write;
}
