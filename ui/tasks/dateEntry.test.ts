import { describe, expect, it } from 'vitest';
import { bsLocales } from '../bs';
import { BS_FORMAT_MESSAGE } from './bsEntry';
import { bsEntryMessage, digitsOf, isSettledBsText, readAdEntry } from './dateEntry';
import { TASKS_TEXTS } from './tasksTexts';

describe('typed end dates', () => {
  it.each([
    ['2083-09-3', false],
    ['२०८३-०९-३', false],
    ['2083-09-30', true],
    ['२०८३-०९-३२', true],
    ['3/9/2083', true],
    ['2083-09-', false],
    ['', false],
  ])('a BS date %j is settled: %s', (text, settled) => {
    expect(isSettledBsText(text)).toBe(settled);
  });

  it.each([
    ['2027-01-02', '2027-01-02'],
    ['२०२७-०१-०२', '2027-01-02'],
    [' 2027-01-02 ', '2027-01-02'],
    ['01/02/2027', null],
    ['2027-02-30', null],
  ])('the AD entry %j is the day %j', (text, day) => {
    expect(readAdEntry(text)).toBe(day);
  });

  it('keeps the digits the date was typed in', () => {
    expect([digitsOf('२०८१-२-३२', 'en'), digitsOf('2081-2-32', 'np'), digitsOf('', 'np')]).toEqual(['np', 'en', 'np']);
  });

  it('says the engine’s reasons in Nepali', () => {
    const np = TASKS_TEXTS.np;
    const months = bsLocales.np.month.long;
    expect(bsEntryMessage(BS_FORMAT_MESSAGE, np, months)).toBe(np.bsFormat);
    expect(bsEntryMessage('Baisakh 2081 has 31 days.', np, months)).toBe('२०८१ बैशाख मा ३१ दिन हुन्छन्।');
    expect(bsEntryMessage('Baisakh 2081 has 31 days.', TASKS_TEXTS.en, bsLocales.en.month.long)).toBe(
      'Baisakh 2081 has 31 days.',
    );
  });
});
