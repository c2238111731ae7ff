export type { SettingsRecord, Layout, TimeFormat, Placement } from './record';
export {
  DEFAULT_SETTINGS,
  LAYOUTS,
  TIME_FORMATS,
  PLACEMENTS,
  SETTINGS_FILE,
  SETTINGS_KEY,
  SETTINGS_CHANGED_EVENT,
  SETTINGS_AUTO_SAVE_MS,
  normalizeSettings,
} from './record';
export { readSettings, writeSettings, takeSettingsNotice } from './persistence';
export { useSettings } from './useSettings';
export { SettingsWindow } from './SettingsWindow';
export { ExternalLink } from './ExternalLink';
export { shortenLink } from './shortenLink';
export { chimeMessage } from './chimeMessage';
export { mergeSettings, appearanceDefaults } from './mergeSettings';
export { DEVELOPER, PLACEHOLDER_DEVELOPER, developerFromConfig, whatsappLink, mailtoLink } from './developer';
export type { DeveloperContacts } from './developer';
export {
  SETTINGS_TABS,
  LAYOUT_CHOICES,
  TIME_FORMAT_CHOICES,
  PLACEMENT_CHOICES,
  SETTINGS_STATUS,
  formatOpacity,
} from './settingsChoices';
export type { SettingsTab, Choice } from './settingsChoices';
export { PLATFORM_TEXTS, platformOf } from './platformTexts';
export type { Platform, PlatformTexts } from './platformTexts';
