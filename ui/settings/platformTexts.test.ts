import { describe, expect, it } from 'vitest';
import { PLATFORM_TEXTS, platformOf } from './platformTexts';

describe('platform texts', () => {
  it('keeps the Windows wording exactly', () => {
    expect(PLATFORM_TEXTS.windows.aboutOffline).toBe(
      'It runs entirely offline. BS dates come from conversion tables bundled in the app, the bell is synthesised as it plays, and the time is spoken by a voice already installed in Windows. There is no account, no network request and no telemetry: your settings and tasks stay in two plain JSON files under your own AppData folder.',
    );
  });

  it('never says Windows on Linux', () => {
    for (const text of Object.values(PLATFORM_TEXTS.linux)) expect(text).not.toMatch(/Windows|AppData/);
  });

  it.each([
    [{ os: 'linux', trayIcon: true }, 'linux'],
    [{ os: 'windows' }, 'windows'],
    [{ os: 'Linux' }, 'windows'],
    [null, 'windows'],
    ['linux', 'windows'],
  ])('reads %j as %s', (answer, platform) => {
    expect(platformOf(answer)).toBe(platform);
  });
});
