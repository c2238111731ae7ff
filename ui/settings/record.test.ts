import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, normalizeSettings, type SettingsRecord } from './record';

describe('normalizeSettings', () => {
  it.each<[string, unknown, Partial<SettingsRecord>]>([
    ['absent', undefined, {}],
    ['null', null, {}],
    ['a number', 42, {}],
    ['a text', 'settings', {}],
    ['a list', [true, '#abc'], {}],
    ['an empty object', {}, {}],
    [
      'a damaged stored record',
      { layout: 'vertical', backgroundOpacity: 1.7, backgroundColor: ' #ABC ', timeFormat: 24, showWeekday: 'no' },
      { layout: 'default', backgroundOpacity: 1, backgroundColor: '#ABC', timeFormat: '24', showWeekday: true },
    ],
    // truth of the four switches
    ['true', { runOnStartup: true }, { runOnStartup: true }],
    ['a non-zero number', { hourlySpeaking: -3 }, { hourlySpeaking: true }],
    ['the text false', { showWeekday: 'false' }, { showWeekday: true }],
    ['an empty list', { nepaliDisplay: [] }, { nepaliDisplay: true }],
    ['an object', { runOnStartup: {} }, { runOnStartup: true }],
    ['0', { runOnStartup: 0 }, { runOnStartup: false }],
    ['empty text', { hourlySpeaking: '' }, { hourlySpeaking: false }],
    ['null switch', { showWeekday: null }, { showWeekday: false }],
    // colours
    ['a six-digit colour, case kept', { foregroundColor: '#A1b2C3' }, { foregroundColor: '#A1b2C3' }],
    ['a colour with a tab and a line break round it', { backgroundColor: '\t#fff\n' }, { backgroundColor: '#fff' }],
    ['five digits', { backgroundColor: '#12345' }, {}],
    ['no #', { backgroundColor: '1e1e2e' }, {}],
    ['not hexadecimal', { foregroundColor: '#ggg' }, {}],
    ['eight digits', { foregroundColor: '#11223344' }, {}],
    ['a colour not text', { backgroundColor: 0x1e1e2e }, {}],
    // opacity
    ['opacity -2', { backgroundOpacity: -2 }, { backgroundOpacity: 0 }],
    ['opacity 0', { backgroundOpacity: 0 }, { backgroundOpacity: 0 }],
    ['opacity text 0.3', { backgroundOpacity: '0.3' }, { backgroundOpacity: 0.3 }],
    ['opacity text with spaces and exponent', { backgroundOpacity: ' 5e-1 ' }, { backgroundOpacity: 0.5 }],
    ['opacity blank text', { backgroundOpacity: '  ' }, { backgroundOpacity: 0 }],
    ['opacity true', { backgroundOpacity: true }, { backgroundOpacity: 1 }],
    ['opacity false', { backgroundOpacity: false }, { backgroundOpacity: 0 }],
    ['opacity null', { backgroundOpacity: null }, { backgroundOpacity: 0 }],
    ['opacity missing', { layout: 'horizontal' }, { layout: 'horizontal', backgroundOpacity: 0.8 }],
    ['opacity no number', { backgroundOpacity: 'half' }, { backgroundOpacity: 0.8 }],
    ['opacity an object', { backgroundOpacity: { value: 0.2 } }, { backgroundOpacity: 0.8 }],
    ['opacity infinite', { backgroundOpacity: Infinity }, { backgroundOpacity: 0.8 }],
    ['opacity NaN', { backgroundOpacity: Number.NaN }, { backgroundOpacity: 0.8 }],
    // layout and time format
    ['layout horizontal', { layout: 'horizontal' }, { layout: 'horizontal' }],
    ['layout in another case', { layout: 'Horizontal' }, { layout: 'default' }],
    ['time format 24 as text', { timeFormat: '24' }, { timeFormat: '24' }],
    ['time format 12 as a number', { timeFormat: 12 }, { timeFormat: '12' }],
    ['time format true', { timeFormat: true }, { timeFormat: '12' }],
    ['time format 24 with a space', { timeFormat: '24 ' }, { timeFormat: '12' }],
    ['time format null', { timeFormat: null, layout: 'horizontal' }, { layout: 'horizontal' }],
    // clock zone, AD days and placement: an older file has none of them
    ['a file from before the three', { nepaliDisplay: true }, { nepaliDisplay: true, clockZone: 'local', placement: 'above' }],
    ['Nepal time', { clockZone: 'nepal' }, { clockZone: 'nepal' }],
    ['a zone name', { clockZone: 'Asia/Kathmandu' }, {}],
    ['a zone in another case', { clockZone: 'Nepal' }, {}],
    ['a zone not text', { clockZone: 1 }, {}],
    ['AD days on', { showAdInCalendar: true }, { showAdInCalendar: true }],
    ['AD days as text', { showAdInCalendar: 'yes' }, { showAdInCalendar: true }],
    ['placement normal', { placement: 'normal' }, { placement: 'normal' }],
    ['placement desktop', { placement: 'desktop' }, { placement: 'desktop' }],
    ['placement below', { placement: 'below' }, {}],
    ['placement null', { placement: null }, {}],
    // the daily reminder: an older file has none, and reads as on at nine
    ['a file from before the reminder', { placement: 'normal' }, { placement: 'normal', remindAt: '09:00' }],
    ['the reminder off', { remindAt: null }, { remindAt: null }],
    ['a reminder time', { remindAt: '18:30' }, { remindAt: '18:30' }],
    ['the last minute of the day', { remindAt: '23:59' }, { remindAt: '23:59' }],
    // an unreadable value keeps it off
    ...['24:00', '9:00', '09:60', '09:00:00', ' 09:00', '', 'off', false, 900, {}].map(
      (remindAt): [string, unknown, Partial<SettingsRecord>] => [`reminder ${JSON.stringify(remindAt)}`, { remindAt }, { remindAt: null }],
    ),
    // tithi marks: off in a file from before them
    ['a file from before tithi marks', { showAdInCalendar: true }, { showAdInCalendar: true, showTithiInCalendar: false }],
    ['tithi marks on', { showTithiInCalendar: true }, { showTithiInCalendar: true }],
    // festivals: on in a file from before them, off only when turned off
    ['a file from before festivals', { showTithiInCalendar: true }, { showTithiInCalendar: true, showFestivals: true }],
    ['festivals off', { showFestivals: false }, { showFestivals: false }],
    ['festivals on', { showFestivals: true }, { showFestivals: true }],
  ])('%s', (_name, value, expected) => {
    expect(normalizeSettings(value)).toEqual({ ...DEFAULT_SETTINGS, ...expected });
  });

  it('gives exactly its members, in order, dropping the rest', () => {
    const record = normalizeSettings({ legacy: 1, nepaliDisplay: true, runOnStartup: true });
    expect(Object.keys(record)).toEqual([
      'runOnStartup', 'hourlySpeaking', 'backgroundColor', 'foregroundColor', 'backgroundOpacity',
      'layout', 'timeFormat', 'showWeekday', 'nepaliDisplay', 'clockZone', 'showAdInCalendar', 'placement',
      'remindAt',
      'showTithiInCalendar',
      'showFestivals',
    ]);
  });

  it('never throws, even for an object that cannot be turned into text', () => {
    expect(normalizeSettings({ timeFormat: Object.create(null) })).toEqual(DEFAULT_SETTINGS);
  });

  it('keeps the defaults unchangeable', () => {
    expect(Object.isFrozen(DEFAULT_SETTINGS)).toBe(true);
    expect(normalizeSettings(undefined)).not.toBe(DEFAULT_SETTINGS);
  });
});
