import { describe, expect, it } from 'vitest';
import { leafTexts, memberPaths, notNepali } from '../texts/testing';
import { chimeMessage } from './chimeMessage';
import { PLATFORM_TEXTS } from './platformTexts';
import { LAYOUT_CHOICES, PLACEMENT_CHOICES, SETTINGS_STATUS, SETTINGS_TABS, TIME_FORMAT_CHOICES, voiceFailedText } from './settingsChoices';
import { SETTINGS_TEXTS } from './settingsTexts';

describe('the settings window’s texts', () => {
  it('has every text in both languages, none empty', () => {
    expect(memberPaths(SETTINGS_TEXTS.np)).toEqual(memberPaths(SETTINGS_TEXTS.en));
    for (const language of ['en', 'np'] as const) {
      const empty = leafTexts(SETTINGS_TEXTS[language]).filter(([, text]) => text.trim() === '');
      expect(empty, language).toEqual([]);
    }
  });

  it('writes Nepali in Devanagari words and digits', () => {
    const latin = leafTexts(SETTINGS_TEXTS.np, { colourCode: ['पृष्ठभूमिको रङ'] })
      .map(([path, text]) => [path, notNepali(text)] as const)
      .filter(([, found]) => found.length > 0);
    expect(latin).toEqual([]);
  });

  it('keeps the English texts the window has always shown', () => {
    const en = SETTINGS_TEXTS.en;
    expect(SETTINGS_TABS.map(({ value }) => en.tabs[value])).toEqual(SETTINGS_TABS.map(({ label }) => label));
    const choices = (table: Readonly<Record<string, { label: string; hint: string }>>, list: readonly { value: string; label: string; hint: string }[]) =>
      expect(list.map(({ value }) => ({ value, ...table[value] }))).toEqual(list);
    choices(en.layouts, LAYOUT_CHOICES);
    choices(en.timeFormats, TIME_FORMAT_CHOICES);
    choices(en.placements, PLACEMENT_CHOICES);
    expect(en.status).toEqual(SETTINGS_STATUS);
    expect(en.voiceFailed('synthesis-failed')).toBe(voiceFailedText('synthesis-failed'));
    expect(en.platform).toEqual(PLATFORM_TEXTS);
    const noon = new Date(2024, 0, 1, 13, 5);
    expect(en.chiming(1)).toBe(chimeMessage(noon));
  });
});
