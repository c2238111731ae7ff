import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { readSettings, writeSettings } from './persistence';
import { DEFAULT_SETTINGS, type SettingsRecord } from './record';

let fake: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  fake = new FakeHost();
  setHostBridge(fake.bridge('settings'));
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  setHostBridge(undefined);
  vi.restoreAllMocks();
});

const ops = () => fake.calls.map((c) => c.op);
const record = (fields: Partial<SettingsRecord>): SettingsRecord => ({ ...DEFAULT_SETTINGS, ...fields });

describe('readSettings', () => {
  it.each<[string, Record<string, unknown> | undefined]>([
    ['no file', undefined],
    ['a file without the key', { other: 1 }],
    ['a stored list', { settings: [1, 2] }],
  ])('gives the defaults for %s, without a log line', async (_name, file) => {
    if (file) fake.files.set('settings.json', file);
    const settings = await readSettings();
    expect(settings).toEqual(DEFAULT_SETTINGS);
    expect(settings).not.toBe(DEFAULT_SETTINGS);
    expect(consoleError).not.toHaveBeenCalled();
    expect(fake.callsOf('store.load')).toEqual([{ path: 'settings.json', autoSave: 200 }]);
  });

  it('normalises the stored record', async () => {
    fake.files.set('settings.json', { settings: { layout: 'horizontal', backgroundOpacity: '0.3', extra: 1 } });
    expect(await readSettings()).toEqual(record({ layout: 'horizontal', backgroundOpacity: 0.3 }));
  });

  it.each(['store.load', 'store.get'])('logs and gives a copy of the defaults when %s fails', async (op) => {
    const error = new Error('unreadable');
    fake.fail(op, error);
    const settings = await readSettings();
    expect(settings).toEqual(DEFAULT_SETTINGS);
    expect(Object.isFrozen(settings)).toBe(false);
    expect(consoleError).toHaveBeenCalledWith('[settings] read failed, using defaults:', error);
  });

  it('opens the store once per window and never retries a failed opening', async () => {
    fake.fail('store.load');
    await readSettings();
    fake.clearFailure('store.load');
    fake.files.set('settings.json', { settings: { layout: 'horizontal' } });
    expect(await readSettings()).toEqual(DEFAULT_SETTINGS);
    await expect(writeSettings(record({}))).rejects.toThrow('store.load failed');
    expect(fake.callsOf('store.load')).toHaveLength(1);
  });
});

describe('writeSettings', () => {
  it('stores, saves and broadcasts the same normalised record, members missing at their defaults', async () => {
    fake.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, legacy: true, nepaliDisplay: true } });
    const written = await writeSettings({ layout: 'horizontal' } as SettingsRecord);
    const expected = record({ layout: 'horizontal' });
    expect(written).toEqual(expected);
    expect(fake.files.get('settings.json')).toEqual({ settings: expected });
    expect(fake.emitted).toEqual([{ event: 'settings-changed', payload: expected }]);
    expect(ops()).toEqual(['store.load', 'store.set', 'store.save', 'event.emit']);
  });

  it('applies two writes started together in the order they were started', async () => {
    const first = writeSettings(record({ backgroundOpacity: 0.4 }));
    const second = writeSettings(record({ backgroundOpacity: 0.5 }));
    await Promise.all([first, second]);
    expect(ops()).toEqual([
      'store.load',
      'store.set', 'store.save', 'event.emit',
      'store.set', 'store.save', 'event.emit',
    ]);
    expect(fake.emitted.map((e) => (e.payload as SettingsRecord).backgroundOpacity)).toEqual([0.4, 0.5]);
    expect(fake.files.get('settings.json')).toEqual({ settings: record({ backgroundOpacity: 0.5 }) });
  });

  it.each(['store.load', 'store.set', 'store.save', 'event.emit'])(
    'stops at a failure of %s and passes it to the caller',
    async (op) => {
      const error = new Error(`${op} refused`);
      fake.fail(op, error);
      await expect(writeSettings(record({ showWeekday: true }))).rejects.toBe(error);
      const done = ops();
      expect(done[done.length - 1]).toBe(op);
      if (op !== 'event.emit') expect(fake.emitted).toEqual([]);
      expect(consoleError).not.toHaveBeenCalled();
    },
  );

  it('broadcasts nothing for a failed save and goes on with the next write', async () => {
    fake.failNext('store.save');
    const first = writeSettings(record({ layout: 'horizontal' }));
    const second = writeSettings(record({ timeFormat: '24' }));
    await expect(first).rejects.toThrow('store.save failed');
    await expect(second).resolves.toEqual(record({ timeFormat: '24' }));
    expect(fake.emitted).toEqual([{ event: 'settings-changed', payload: record({ timeFormat: '24' }) }]);
    expect(fake.files.get('settings.json')).toEqual({ settings: record({ timeFormat: '24' }) });
  });
});
