import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clockTexts,
  formatBsDateLine,
  formatClockTime,
  localiseNumber,
  toDevanagariDigits,
} from './clockText';

afterEach(() => {
  vi.restoreAllMocks();
});

const at = (hours: number, minutes: number) => new Date(2025, 3, 14, hours, minutes, 59, 999);

describe('formatClockTime', () => {
  it.each([
    ['12', 'en', 0, 0, '12:00', 'AM'],
    ['12', 'en', 11, 59, '11:59', 'AM'],
    ['12', 'en', 12, 0, '12:00', 'PM'],
    ['12', 'en', 23, 59, '11:59', 'PM'],
    ['12', 'en', 9, 5, '09:05', 'AM'],
    ['24', 'en', 0, 0, '00:00', ''],
    ['24', 'en', 23, 59, '23:59', ''],
    ['24', 'en', 9, 5, '09:05', ''],
    ['12', 'np', 20, 45, '०८:४५', 'बेलुका'],
    ['12', 'np', 3, 10, '०३:१०', 'बिहान'],
    ['12', 'np', 0, 30, '१२:३०', 'बिहान'],
    ['12', 'np', 12, 0, '१२:००', 'बेलुका'],
    ['24', 'np', 20, 45, '२०:४५', ''],
    // Anything but "24" is the 12-hour clock.
    ['', 'en', 13, 7, '01:07', 'PM'],
  ] as const)('%s-hour %s at %d:%d is %s %s', (format, language, h, m, time, meridiem) => {
    expect(formatClockTime(at(h, m), format, language)).toEqual({ time, meridiem });
  });
});

describe('formatBsDateLine', () => {
  // AD 2025-04-14 is BS 2082 Baisakh 1, a Monday.
  it.each([
    ['en', false, 'Baisakh 1, 2082'],
    ['en', true, 'Mon, Baisakh 1, 2082'],
    ['np', false, 'बैशाख १, २०८२'],
    ['np', true, 'सोम, बैशाख १, २०८२'],
  ] as const)('%s, weekday %s: %s', (language, showWeekday, line) => {
    expect(formatBsDateLine(new Date(2025, 3, 14, 23, 59), language, showWeekday)).toBe(line);
  });

  it.each([
    ['after the table', new Date(2034, 3, 14)],
    ['before the table', new Date(1943, 3, 13, 12)],
  ])('falls back to a dash %s and logs every time', (_, point) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(formatBsDateLine(point, 'en', true)).toBe('—');
    expect(formatBsDateLine(point, 'np', false)).toBe('—');
    expect(log).toHaveBeenCalledTimes(2);
    expect(log).toHaveBeenCalledWith(
      '[clock] BS conversion out of supported range:',
      expect.any(Error),
    );
    expect((log.mock.calls[0][1] as Error).message).toBe(
      "The date doesn't fall within 2000/01/01 - 2090/12/30",
    );
  });

  it('leaves the time showing when the date is out of range', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(clockTexts(new Date(2040, 0, 1, 7, 3), 'en', '12', false)).toEqual({
      time: '07:03',
      meridiem: 'AM',
      nepaliDate: '—',
      zoneTag: '',
    });
  });
});

describe('digits', () => {
  it.each([
    [2082, 'en', '2082'],
    [2082, 'np', '२०८२'],
    ['12:05 x9', 'np', '१२:०५ x९'],
    [7, 'fr', '7'],
  ])('localiseNumber(%j, %s) is %s', (value, language, text) => {
    expect(localiseNumber(value, language)).toBe(text);
  });

  it('toDevanagariDigits maps every digit', () => {
    expect(toDevanagariDigits('0123456789')).toBe('०१२३४५६७८९');
  });
});
