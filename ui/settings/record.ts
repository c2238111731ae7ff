import { CLOCK_ZONES, type ClockZone } from '../zone';

export const LAYOUTS = Object.freeze(['default', 'horizontal'] as const);
export type Layout = (typeof LAYOUTS)[number];
export const TIME_FORMATS = Object.freeze(['12', '24'] as const);
export type TimeFormat = (typeof TIME_FORMATS)[number];
/** Above other windows, among them like any other, or below them on the desktop. */
export const PLACEMENTS = Object.freeze(['above', 'normal', 'desktop'] as const);
export type Placement = (typeof PLACEMENTS)[number];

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
  /** Whose clock the widget, its calendar's today and the hourly chime follow. */
  clockZone: ClockZone;
  /** The AD day in a corner of each calendar day cell. */
  showAdInCalendar: boolean;
  placement: Placement;
  /** Local time of the daily reminder of tasks due, "HH:MM" (24-hour); null when off. */
  remindAt: string | null;
  /** A small tithi mark in each calendar day cell, as printed patros have. */
  showTithiInCalendar: boolean;
  /** Festivals and public holidays in the calendar and the date's tooltip. */
  showFestivals: boolean;
}

/** Never changed; take a copy ({ ...DEFAULT_SETTINGS }) to get a record of your own. */
export const DEFAULT_SETTINGS: Readonly<SettingsRecord> = Object.freeze({
  runOnStartup: false,
  hourlySpeaking: false,
  backgroundColor: '#1e1e2e',
  foregroundColor: '#f5f5f5',
  // Text on the card keeps 4.5:1 and icons 3:1 over a white desktop too.
  backgroundOpacity: 0.8,
  layout: 'default',
  timeFormat: '12',
  showWeekday: false,
  nepaliDisplay: false,
  clockZone: 'local',
  showAdInCalendar: false,
  placement: 'above',
  remindAt: '09:00',
  showTithiInCalendar: false,
  showFestivals: true,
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

const TIME_OF_DAY = /^([01][0-9]|2[0-3]):[0-5][0-9]$/;

/**
 * A time of day as stored, or null (off). A file from before the reminder
 * has none and gets the default; a value that cannot be read keeps the
 * reminder off rather than turning it on at a time nobody chose.
 */
function timeOfDay(value: unknown): string | null {
  if (value === undefined) return DEFAULT_SETTINGS.remindAt;
  return typeof value === 'string' && TIME_OF_DAY.test(value) ? value : null;
}

function oneOf<T extends string>(choices: readonly T[], value: unknown, fallback: T): T {
  return (choices as readonly unknown[]).includes(value) ? (value as T) : fallback;
}

/**
 * A complete, valid record from any value; invalid members take their
 * defaults. Members added later are missing from older files and read as
 * their defaults; older versions drop the members they do not know.
 */
export function normalizeSettings(value: unknown): SettingsRecord {
  const source = typeof value === 'object' && value !== null && !Array.isArray(value) ? value : {};
  return {
    runOnStartup: Boolean(member(source, 'runOnStartup')),
    hourlySpeaking: Boolean(member(source, 'hourlySpeaking')),
    backgroundColor: color(member(source, 'backgroundColor'), DEFAULT_SETTINGS.backgroundColor),
    foregroundColor: color(member(source, 'foregroundColor'), DEFAULT_SETTINGS.foregroundColor),
    backgroundOpacity: opacity(member(source, 'backgroundOpacity')),
    layout: oneOf(LAYOUTS, member(source, 'layout'), DEFAULT_SETTINGS.layout),
    timeFormat: oneOf(TIME_FORMATS, toText(member(source, 'timeFormat')), DEFAULT_SETTINGS.timeFormat),
    showWeekday: Boolean(member(source, 'showWeekday')),
    nepaliDisplay: Boolean(member(source, 'nepaliDisplay')),
    clockZone: oneOf(CLOCK_ZONES, member(source, 'clockZone'), DEFAULT_SETTINGS.clockZone),
    showAdInCalendar: Boolean(member(source, 'showAdInCalendar')),
    placement: oneOf(PLACEMENTS, member(source, 'placement'), DEFAULT_SETTINGS.placement),
    remindAt: timeOfDay(member(source, 'remindAt')),
    showTithiInCalendar: Boolean(member(source, 'showTithiInCalendar')),
    // On unless a file turns it off: files from before it keep the festivals.
    showFestivals: member(source, 'showFestivals') === undefined || Boolean(member(source, 'showFestivals')),
  };
}
