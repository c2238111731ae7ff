// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MockInstance } from 'vitest';
import { installFakeSpeech } from '../chime/testing';
import { notNepali } from '../texts/testing';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import { DEFAULT_SETTINGS, type SettingsRecord } from './record';
import { SettingsWindow } from './SettingsWindow';

let fake: FakeHost;
let consoleError: MockInstance<typeof console.error>;

beforeEach(() => {
  fake = new FakeHost();
  setHostBridge(fake.bridge('settings'));
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(async () => {
  cleanup();
  // Let writes still under way reach this test's host, not the next one's.
  await settle();
  setHostBridge(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const seed = (record: Partial<SettingsRecord>) =>
  fake.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, ...record } });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const stored = () => fake.files.get('settings.json')?.settings as SettingsRecord | undefined;
const writes = () => fake.callsOf('store.set').length;

async function openWindow() {
  render(<SettingsWindow />);
  expect(screen.getByText('Loading settings…')).toBeTruthy();
  await screen.findByText('Velmorane Settings');
}
const checkbox = (name: RegExp) => screen.getByRole('checkbox', { name }) as HTMLInputElement;
const status = () => screen.getByRole('status').textContent;
const logged = (text: string) => consoleError.mock.calls.some(([first]) => first === text);

describe('run on startup', () => {
  it('shows the facility enabled while the stored value is false, and stores it with the next change', async () => {
    seed({ runOnStartup: false });
    fake.on('autostart.is_enabled', () => true);
    await openWindow();
    expect(checkbox(/Run on startup/).checked).toBe(true);
    await settle();
    expect(writes()).toBe(0);

    fireEvent.click(checkbox(/Hourly chime/));
    await waitFor(() => expect(stored()).toMatchObject({ runOnStartup: true, hourlySpeaking: true }));
  });

  it('shows the stored value when the query fails', async () => {
    seed({ runOnStartup: true });
    fake.fail('autostart.is_enabled');
    await openWindow();
    expect(checkbox(/Run on startup/).checked).toBe(true);
    expect(logged('[autostart] status check failed:')).toBe(true);
  });

  it.each([
    [false, 'autostart.enable', 'Added to Windows startup.'],
    [true, 'autostart.disable', 'Removed from Windows startup.'],
  ])('from %s asks %s, stores the new state and says so', async (before, op, message) => {
    fake.on('autostart.is_enabled', () => before);
    await openWindow();
    fireEvent.click(checkbox(/Run on startup/));
    await waitFor(() => expect(status()).toBe(message));
    expect(fake.callsOf(op)).toHaveLength(1);
    await waitFor(() => expect(stored()?.runOnStartup).toBe(!before));
  });

  it('keeps the checkbox and stores nothing when enabling fails, however often', async () => {
    fake.fail('autostart.enable');
    await openWindow();
    for (let attempt = 0; attempt < 2; attempt += 1) {
      fireEvent.click(checkbox(/Run on startup/));
      await waitFor(() => expect(status()).toBe('Could not change the Windows startup setting.'));
      await waitFor(() => expect(checkbox(/Run on startup/).checked).toBe(false));
    }
    expect(logged('[autostart] toggle failed:')).toBe(true);
    await settle();
    expect(writes()).toBe(0);
  });
});

describe('platform words', () => {
  it('on Linux speaks of login, this computer and the data folder, and never of Windows', async () => {
    fake.on('app.platform', () => ({ os: 'linux', trayIcon: false }));
    fake.fail('autostart.enable');
    await openWindow();
    expect(screen.getByText('Launch Velmorane when you log in')).toBeTruthy();
    fireEvent.click(checkbox(/Run on startup/));
    await waitFor(() => expect(status()).toBe('Could not change the launch-at-login setting.'));
    fake.clearFailure('autostart.enable');
    fireEvent.click(checkbox(/Run on startup/));
    await waitFor(() => expect(status()).toBe('Added to the programs started at login.'));
    const settingsText = document.body.textContent ?? '';
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    await screen.findByText(/a voice already installed on this computer/);
    expect(document.body.textContent).toMatch(/under your own data folder\./);
    expect(`${settingsText} ${document.body.textContent}`).not.toMatch(/Windows|AppData/);
  });

  it('keeps the Windows words on Windows and when the host cannot say', async () => {
    for (const answer of [() => ({ os: 'windows', trayIcon: true }), null]) {
      if (answer) fake.on('app.platform', answer);
      else fake.fail('app.platform');
      await openWindow();
      expect(screen.getByText('Launch Velmorane when Windows starts')).toBeTruthy();
      fireEvent.click(screen.getByRole('tab', { name: 'About' }));
      await screen.findByText(/a voice already installed in Windows/);
      cleanup();
    }
  });
});

describe('appearance', () => {
  it('resets colours, opacity and layout but keeps the 24-hour clock', async () => {
    seed({ layout: 'horizontal', timeFormat: '24', backgroundColor: '#000000', foregroundColor: '#ff0000', backgroundOpacity: 0.3, showWeekday: true });
    await openWindow();
    expect(screen.getByText('0.30')).toBeTruthy();
    fireEvent.click(screen.getByText('Reset appearance'));
    expect(status()).toBe('Appearance reset to defaults.');
    expect(screen.getByText('0.80')).toBeTruthy();
    await waitFor(() =>
      expect(stored()).toEqual({ ...DEFAULT_SETTINGS, timeFormat: '24', showWeekday: true }),
    );
  });

  it('stores every slider step in order, and colours as they are picked', async () => {
    await openWindow();
    const slider = screen.getByRole('slider') as HTMLInputElement;
    expect(slider.step).toBe('0.05');
    for (const value of ['0.6', '0.55', '1']) fireEvent.input(slider, { target: { value } });
    expect(screen.getByText('1.00')).toBeTruthy();
    const [background] = document.querySelectorAll<HTMLInputElement>('input.settings__color');
    fireEvent.input(background!, { target: { value: '#123456' } });
    await waitFor(() => expect(writes()).toBe(4));
    expect(fake.callsOf('store.set').map((c) => (c.value as SettingsRecord).backgroundOpacity)).toEqual([0.6, 0.55, 1, 1]);
    expect(stored()).toMatchObject({ backgroundOpacity: 1, backgroundColor: '#123456' });
  });

  it('switches the layout and the time format through their choices', async () => {
    await openWindow();
    fireEvent.click(screen.getByRole('radio', { name: /Horizontal/ }));
    fireEvent.click(screen.getByRole('radio', { name: /24-hour/ }));
    expect(screen.getByRole('radio', { name: /Horizontal/ }).closest('label')?.className).toBe(
      'settings__choice settings__choice--active',
    );
    await waitFor(() => expect(stored()).toMatchObject({ layout: 'horizontal', timeFormat: '24' }));
  });
});

describe('failed saves', () => {
  it('say "Could not save that change." and put the controls back on the stored values', async () => {
    seed({ layout: 'default', backgroundOpacity: 0.4 });
    await openWindow();
    fake.fail('store.save');
    fireEvent.click(screen.getByRole('radio', { name: /Horizontal/ }));
    await waitFor(() => expect(status()).toBe('Could not save that change.'));
    await waitFor(() => expect((screen.getByRole('radio', { name: /Default/ }) as HTMLInputElement).checked).toBe(true));
    expect(logged('[settings] write failed:')).toBe(true);
    expect(stored()).toMatchObject({ layout: 'default', backgroundOpacity: 0.4 });

    // The next change builds on the stored record, not on the failed one.
    fake.clearFailure('store.save');
    fireEvent.click(screen.getByRole('radio', { name: /24-hour/ }));
    await waitFor(() => expect(stored()).toMatchObject({ layout: 'default', timeFormat: '24' }));
  });

  it('shows once what the host tells about settings.json', async () => {
    fake.notices.set('settings.json', 'settings.json is not a regular file, so it was not read and changes cannot be saved to it.');
    await openWindow();
    await waitFor(() => expect(status()).toMatch(/^settings\.json is not a regular file/));
    });
});

describe('Nepal time, AD days and placement', () => {
  it('stores the clock zone and the AD days from their toggles', async () => {
    await openWindow();
    expect(checkbox(/Nepal time/).checked).toBe(false);
    fireEvent.click(checkbox(/Nepal time/));
    fireEvent.click(checkbox(/Show AD dates in the calendar/));
    await waitFor(() => expect(stored()).toEqual({ ...DEFAULT_SETTINGS, clockZone: 'nepal', showAdInCalendar: true }));
    fireEvent.click(checkbox(/Nepal time/));
    await waitFor(() => expect(stored()?.clockZone).toBe('local'));
  });

  it('stores the tithi marks from their toggle, off at first', async () => {
    await openWindow();
    expect(checkbox(/Show tithis in the calendar/).checked).toBe(false);
    fireEvent.click(checkbox(/Show tithis in the calendar/));
    await waitFor(() => expect(stored()).toEqual({ ...DEFAULT_SETTINGS, showTithiInCalendar: true }));
  });

  it('offers the three placements, the stored one chosen, and stores a new choice', async () => {
    seed({ placement: 'normal' });
    await openWindow();
    const group = screen.getByRole('radiogroup', { name: 'Keep the widget' });
    const radios = [...group.querySelectorAll<HTMLInputElement>('input[type=radio]')];
    expect(radios.map((r) => [r.value, r.checked])).toEqual([
      ['above', false],
      ['normal', true],
      ['desktop', false],
    ]);
    fireEvent.click(screen.getByRole('radio', { name: /On the desktop/ }));
    await waitFor(() => expect(stored()?.placement).toBe('desktop'));
  });

  it("tests the chime with the hour of Nepal's clock in Nepal time", async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    // 13:00 UTC is 18:45 in Nepal, whatever this machine's zone.
    vi.setSystemTime(new Date(Date.UTC(2024, 4, 10, 13, 0)));
    seed({ clockZone: 'nepal' });
    await openWindow();
    fireEvent.click(screen.getByText('Test hourly chime'));
    expect(status()).toBe('Chiming 6 times, then announcing.');
  });
});

describe('tests and tabs', () => {
  it('says what the test buttons did', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 4, 10, 0, 30));
    await openWindow();
    fireEvent.click(screen.getByText('Test hourly chime'));
    expect(status()).toBe('Chiming 12 times, then announcing.');
    fireEvent.click(screen.getByText('Test bell'));
    expect(status()).toBe('No audio engine available in this webview.');
    fireEvent.click(screen.getByText('Test voice'));
    expect(status()).toBe('No speech engine available in this webview.');
  });

  it("says what the voice test's utterance did: spoken, or failed with the engine's reason", async () => {
    const speech = installFakeSpeech();
    await openWindow();
    for (const [error, says] of [
      ['synthesis-failed', 'The voice could not speak (synthesis-failed).'],
      ['not-allowed', 'The voice could not speak (not-allowed).'],
      [undefined, 'Spoke using a local system voice.'],
    ] as const) {
      fireEvent.click(screen.getByText('Test voice'));
      expect(status()).toBe('Speaking…');
      act(() => speech.finish(error));
      expect(status()).toBe(says);
    }
  });

  it('keeps the status line in view on About, and the tabs follow the arrow keys', async () => {
    await openWindow();
    fireEvent.click(screen.getByText('Reset appearance'));
    const about = screen.getByRole('tab', { name: 'About' });
    fireEvent.keyDown(screen.getByRole('tab', { name: 'Settings' }), { key: 'ArrowRight' });
    expect(about.getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(about);
    expect(screen.getByRole('tabpanel', { name: 'About' })).toBeTruthy();
    expect(status()).toBe('Appearance reset to defaults.');
    expect(screen.queryByText('Reset appearance')).toBeNull();
    fireEvent.keyDown(about, { key: 'Home' });
    expect(screen.getByRole('tab', { name: 'Settings' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('tab', { name: 'About' }).tabIndex).toBe(-1);
  });

  it('shows the version once known, and "…" when the lookup fails', async () => {
    await openWindow();
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    expect(screen.getByText('Version').nextElementSibling?.textContent).toBe('1.0.1');
    cleanup();

    fake.fail('app.version');
    await openWindow();
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    await settle();
    expect(screen.getByText('Version').nextElementSibling?.textContent).toBe('…');
    expect(logged('[about] version lookup failed:')).toBe(true);
  });

  it('shows where the data lives, opens that folder, and names no contacts', async () => {
    fake.on('app.data_folder', async () => '/home/ram/.local/share/com.velmorane.widget');
    await openWindow();
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    await settle();
    expect(screen.getByText('Folder').nextElementSibling?.textContent).toBe('/home/ram/.local/share/com.velmorane.widget');
    fireEvent.click(screen.getByText('Open the data folder'));
    expect(fake.callsOf('app.open_data_folder')).toHaveLength(1);
    expect(screen.getByText('Font Awesome Free 6.7.2')).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/example\.org|7700 900123|WhatsApp/);

    fake.fail('app.open_data_folder');
    fireEvent.click(screen.getByText('Open the data folder'));
    await waitFor(() => expect(screen.getByText('Could not open the data folder.')).toBeTruthy());
  });

  it('opens a notice’s link outside the window', async () => {
    await openWindow();
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    expect(fireEvent.click(screen.getByText('Preact 10.29.8'))).toBe(false);
    expect(fake.callsOf('open_external')).toEqual([{ url: 'https://preactjs.com/' }]);
  });

  it('closes its own window', async () => {
    await openWindow();
    fireEvent.click(screen.getByText('Close'));
    await waitFor(() => expect(fake.callsOf('window.close')).toEqual([{ label: 'settings' }]));
  });
});

describe('Nepali display', () => {
  it('shows every tab in Nepali, but for what is marked English', async () => {
    seed({ nepaliDisplay: true });
    render(<SettingsWindow />);
    await screen.findByText('Velmorane सेटिङ');
    const notNepaliIn = () => {
      const shown = document.body.cloneNode(true) as HTMLElement;
      for (const english of shown.querySelectorAll('[lang="en"]')) english.remove();
      return notNepali(shown.textContent ?? '');
    };
    expect(notNepaliIn()).toEqual([]);
    fireEvent.click(screen.getByRole('tab', { name: 'बारेमा' }));
    await settle();
    expect(notNepaliIn()).toEqual([]);
  });
});

it('ignores a read that completes after the window has closed', async () => {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  fake.on('store.get', async () => {
    await gate;
    return [{ ...DEFAULT_SETTINGS, layout: 'horizontal' }, true];
  });
  const view = render(<SettingsWindow />);
  view.unmount();
  release();
  await settle();
  await settle();
  expect(view.container.innerHTML).toBe('');
  expect(writes()).toBe(0);
  expect(consoleError).not.toHaveBeenCalled();
});
