import type { SettingsRecord } from './record';

export type SettingsTab = 'settings' | 'about';

export interface Choice<V extends string> {
  value: V;
  label: string;
  hint: string;
}

export const SETTINGS_TABS: readonly { value: SettingsTab; label: string }[] = [
  { value: 'settings', label: 'Settings' },
  { value: 'about', label: 'About' },
];

export const LAYOUT_CHOICES: readonly Choice<SettingsRecord['layout']>[] = [
  { value: 'default', label: 'Default', hint: 'Date above a large clock' },
  { value: 'horizontal', label: 'Horizontal', hint: 'Date and time on one line' },
];

export const TIME_FORMAT_CHOICES: readonly Choice<SettingsRecord['timeFormat']>[] = [
  { value: '12', label: '12-hour', hint: '02:15 PM' },
  { value: '24', label: '24-hour', hint: '14:15' },
];

/** "Keep the widget …": its place among the other windows. */
export const PLACEMENT_CHOICES: readonly Choice<SettingsRecord['placement']>[] = [
  { value: 'above', label: 'Above other windows', hint: 'Always in view' },
  { value: 'normal', label: 'Like a normal window', hint: 'Others can cover it' },
  { value: 'desktop', label: 'On the desktop', hint: 'Behind other windows' },
];

export const SETTINGS_STATUS = {
  voiceSpeaking: 'Speaking…',
  voiceSpoke: 'Spoke using a local system voice.',
  voiceMissing: 'No speech engine available in this webview.',
  bellRang: 'Rang the bell.',
  bellMissing: 'No audio engine available in this webview.',
  appearanceReset: 'Appearance reset to defaults.',
  writeFailed: 'Could not save that change.',
} as const;

/** What "Test voice" says when the utterance failed, with the engine's reason. */
export function voiceFailedText(error: string): string {
  return `The voice could not speak (${error}).`;
}

/** The opacity as the window shows it, always with two decimals. */
export function formatOpacity(opacity: number): string {
  return opacity.toFixed(2);
}
