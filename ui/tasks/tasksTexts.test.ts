import { describe, expect, it } from 'vitest';
import { leafTexts, memberPaths, notNepali } from '../texts/testing';
import { STATUS_FILTERS, STATUS_LABELS } from './taskEntries';
import { WRITE_FAILED_MESSAGE, WRITE_MESSAGES } from './cardState';
import { TASKS_TEXTS } from './tasksTexts';

// The functions that take a title or an engine's name, with Nepali ones.
const TEXT_ARGUMENTS = {
  rowName: ['दूध किन्ने', 'आउँदै'],
  completeTask: ['दूध किन्ने'],
  reopenTask: ['दूध किन्ने'],
  transferTask: ['दूध किन्ने'],
  bsMonthLength: ['पौष', 2081, 29],
  everyYearOn: ['पौष १३'],
  everyWeekday: ['सोमबार'],
};

describe('the tasks window’s texts', () => {
  it('has every text in both languages, none empty', () => {
    expect(memberPaths(TASKS_TEXTS.np)).toEqual(memberPaths(TASKS_TEXTS.en));
    for (const language of ['en', 'np'] as const) {
      const empty = leafTexts(TASKS_TEXTS[language]).filter(([, text]) => text.trim() === '');
      expect(empty, language).toEqual([]);
    }
    expect(TASKS_TEXTS.np.adMonths).toHaveLength(12);
    expect(TASKS_TEXTS.np.adWeekdays).toHaveLength(7);
  });

  it('writes Nepali in Devanagari words and digits', () => {
    const latin = leafTexts(TASKS_TEXTS.np, TEXT_ARGUMENTS)
      .map(([path, text]) => [path, notNepali(text)] as const)
      .filter(([, found]) => found.length > 0);
    expect(latin).toEqual([]);
  });

  it('keeps the English texts the window has always shown', () => {
    const en = TASKS_TEXTS.en;
    expect(STATUS_FILTERS.map(({ value }) => en.filterLabels[value])).toEqual(STATUS_FILTERS.map(({ label }) => label));
    expect(en.statusLabels).toEqual(STATUS_LABELS);
    expect(en.writeMessages).toEqual(WRITE_MESSAGES);
    expect(en.writeFailed).toBe(WRITE_FAILED_MESSAGE);
    expect([en.showOlder(1), en.showOlder(3)]).toEqual([
      'Show 1 completed task older than a year',
      'Show 3 completed tasks older than a year',
    ]);
    expect([en.times(1), en.times(2)]).toEqual(['1 time', '2 times']);
  });
});
