// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { DEFAULT_SETTINGS, type SettingsRecord } from './record';
import { SettingsWindow } from './SettingsWindow';

let fake: FakeHost;

beforeEach(() => {
  fake = new FakeHost();
  setHostBridge(fake.bridge('settings'));
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(async () => {
  cleanup();
  await new Promise((resolve) => setTimeout(resolve, 0));
  setHostBridge(undefined);
  vi.restoreAllMocks();
});

const stored = () => fake.files.get('settings.json')?.settings as SettingsRecord | undefined;
const toggle = () => screen.getByRole('checkbox', { name: /Daily reminder/ }) as HTMLInputElement;
const time = () => screen.getByLabelText('Reminder time') as HTMLInputElement;

async function openWindow(os: string, record: Partial<SettingsRecord> = {}) {
  fake.on('app.platform', () => ({ os, trayIcon: true }));
  fake.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, ...record } });
  render(<SettingsWindow />);
  await screen.findByText('Velmorane Settings');
}

describe('the daily reminder in the behaviour section', () => {
  it.each([
    ['windows', 'Once a day, a notification from the tray icon when tasks are due today or overdue'],
    ['linux', 'Once a day, a desktop notification when tasks are due today or overdue'],
  ])('on %s is on at nine by default, in the platform words', async (os, hint) => {
    await openWindow(os);
    await screen.findByText(hint);
    expect(toggle().checked).toBe(true);
    expect(time().value).toBe('09:00');
  });

  it('turns off, keeps its time for when it is turned on again, and stores a new time', async () => {
    await openWindow('linux', { remindAt: '18:30' });
    fireEvent.click(toggle());
    await waitFor(() => expect(stored()?.remindAt).toBeNull());
    expect(time().disabled).toBe(true);
    fireEvent.click(toggle());
    await waitFor(() => expect(stored()?.remindAt).toBe('18:30'));
    fireEvent.change(time(), { target: { value: '07:15' } });
    fireEvent.blur(time());
    await waitFor(() => expect(stored()?.remindAt).toBe('07:15'));
    fireEvent.change(time(), { target: { value: '' } });
    fireEvent.blur(time());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(stored()?.remindAt).toBe('07:15');
    expect(time().value).toBe('07:15');
  });

  it('stores a typed time once, when it is done (Blink fires change for each field)', async () => {
    await openWindow('windows', { remindAt: '09:00' });
    const savedTimes = () =>
      fake.saves.filter((save) => save.path === 'settings.json').map((save) => (save.data.settings as SettingsRecord).remindAt);
    const before = savedTimes().length;
    for (const value of ['07:00', '07:04', '07:45']) fireEvent.change(time(), { target: { value } });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(stored()?.remindAt).toBe('09:00');
    expect(time().value).toBe('07:45');
    fireEvent.keyDown(time(), { key: 'Enter' });
    await waitFor(() => expect(stored()?.remindAt).toBe('07:45'));
    fireEvent.blur(time());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(savedTimes().slice(before)).toEqual(['07:45']);
  });
});
