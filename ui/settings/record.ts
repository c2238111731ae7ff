export const LAYOUTS = Object.freeze(['default', 'horizontal'] as const);
export type Layout = (typeof LAYOUTS)[number];
export const TIME_FORMATS = Object.freeze(['12', '24'] as const);
export type TimeFormat = (typeof TIME_FORMATS)[number];

export interface SettingsRecord {
  runOnStartup: boolean;
  hourlySpeaking: boolean;
  backgroundColor: string;
  foregroundColor: string;
  /** 0–1, the background's alpha while the pointer is not over the widget. */
  backgroundOpacity: number;
  layout: Layout;
  timeFormat: TimeFormat;
  showWeekday: boolean;
  nepaliDisplay: boolean;
}

/** Never changed; take a copy ({ ...DEFAULT_SETTINGS }) to get a record of your own. */
export const DEFAULT_SETTINGS: Readonly<SettingsRecord> = Object.freeze({
  runOnStartup: false,
  hourlySpeaking: false,
  backgroundColor: '#1e1e2e',
  foregroundColor: '#f5f5f5',
  backgroundOpacity: 0.65,
  layout: 'default',
  timeFormat: '12',
  showWeekday: false,
  nepaliDisplay: false,
});

export const SETTINGS_FILE = 'settings.json';
export const SETTINGS_KEY = 'settings';
export const SETTINGS_CHANGED_EVENT = 'settings-changed';
export const SETTINGS_AUTO_SAVE_MS = 200;

const HEX_COLOR = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;

function member(source: object, key: string): unknown {
  return Object.hasOwn(source, key) ? (source as Record<string, unknown>)[key] : undefined;
}

function color(value: unknown, fallback: string): string {
  if (typeof value !== 'string') return fallback;
  const trimmed = value.trim();
  return HEX_COLOR.test(trimmed) ? trimmed : fallback;
}

function toNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  // Number() ignores surrounding white space and reads a blank text as 0.
  if (typeof value === 'string') return Number(value);
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (value === null) return 0;
  return Number.NaN;
}

function opacity(value: unknown): number {
  const number = toNumber(value);
  if (!Number.isFinite(number)) return DEFAULT_SETTINGS.backgroundOpacity;
  return Math.min(1, Math.max(0, number));
}

function toText(value: unknown): string {
  try {
    return String(value);
  } catch {
    // Objects without a usable toString.
    return '';
  }
}

/** A complete, valid record from any value; invalid members take their defaults. */
export function normalizeSettings(value: unknown): SettingsRecord {
  const source = typeof value === 'object' && value !== null && !Array.isArray(value) ? value : {};
  const layout = member(source, 'layout');
  const timeFormat = toText(member(source, 'timeFormat'));
  return {
    runOnStartup: Boolean(member(source, 'runOnStartup')),
    hourlySpeaking: Boolean(member(source, 'hourlySpeaking')),
    backgroundColor: color(member(source, 'backgroundColor'), DEFAULT_SETTINGS.backgroundColor),
    foregroundColor: color(member(source, 'foregroundColor'), DEFAULT_SETTINGS.foregroundColor),
    backgroundOpacity: opacity(member(source, 'backgroundOpacity')),
    layout: (LAYOUTS as readonly unknown[]).includes(layout) ? (layout as Layout) : DEFAULT_SETTINGS.layout,
    timeFormat: (TIME_FORMATS as readonly string[]).includes(timeFormat)
      ? (timeFormat as TimeFormat)
      : DEFAULT_SETTINGS.timeFormat,
    showWeekday: Boolean(member(source, 'showWeekday')),
    nepaliDisplay: Boolean(member(source, 'nepaliDisplay')),
  };
}
