import { describe, expect, it } from 'vitest';
import { BS_FORMAT_MESSAGE, BS_MONTH_MESSAGE, BS_YEARS_MESSAGE, bsEntryText, readBsEntry } from './bsEntry';

describe('readBsEntry', () => {
  it.each([
    ['2082-08-29', '2025-12-15'],
    ['२०८२-०८-२९', '2025-12-15'],
    ['२०८२/८/२९', '2025-12-15'],
    ['29/08/2082', '2025-12-15'],
    [' 2081-02-32 ', '2024-06-14'],
    ['2000-01-01', '1943-04-14'],
    ['2090-12-30', '2034-04-13'],
    ['2082 - 08 - 29', '2025-12-15'],
    ['2082 08\u00a029', '2025-12-15'],
    ['2082/08-29', '2025-12-15'],
    ['\u3000२०८२-8-29\t', '2025-12-15'],
  ])('%j is %s', (text, day) => {
    expect(readBsEntry(text)).toEqual({ ok: true, day });
  });

  it.each([
    ['', BS_FORMAT_MESSAGE],
    ['2082-08', BS_FORMAT_MESSAGE],
    ['tomorrow', BS_FORMAT_MESSAGE],
    ['1999-12-30', BS_YEARS_MESSAGE],
    ['2091-01-01', BS_YEARS_MESSAGE],
    ['2082-13-01', BS_MONTH_MESSAGE],
    ['2082-00-10', BS_MONTH_MESSAGE],
    // No roll-over into the next month, as the engine's own conversion would.
    ['2082-08-30', 'Mangsir 2082 has 29 days.'],
    ['२०८२-०२-३२', 'Jestha 2082 has 31 days.'],
    ['2082-01-00', 'Baisakh 2082 has 31 days.'],
    // The whole text is the date, nothing around it or inside its numbers.
    ['2082-01-310', BS_FORMAT_MESSAGE],
    ['12082-08-29', BS_FORMAT_MESSAGE],
    ['2082-08-291', BS_FORMAT_MESSAGE],
    ['129-08-2082', BS_FORMAT_MESSAGE],
    ['abc2082-08-29xyz', BS_FORMAT_MESSAGE],
    ['2082-08-29-5', BS_FORMAT_MESSAGE],
    ['2082--08-29', BS_FORMAT_MESSAGE],
    ['2082-08-', BS_FORMAT_MESSAGE],
    ['29/08/82', BS_FORMAT_MESSAGE],
    [`2082${' '.repeat(3000)}x`, BS_FORMAT_MESSAGE],
  ])('%j is refused: %s', (text, message) => {
    expect(readBsEntry(text)).toEqual({ ok: false, message });
  });
});

it.each([
  // Long pastes: the field's pattern once backtracked on runs of spaces
  // (3,000 took 37 s); these are read in one pass.
  ['spaces', `2082${' '.repeat(200_000)}x`],
  ['digits', `2082-${'1'.repeat(200_000)}`],
  ['years', ` ${'2082 '.repeat(40_000)}`],
])('a long paste of %s is refused', (_name, text) => {
  expect(readBsEntry(text)).toEqual({ ok: false, message: BS_FORMAT_MESSAGE });
});

describe('bsEntryText', () => {
  it.each([
    ['2025-12-15', 'en', '2082-08-29'],
    ['2025-12-15', 'np', '२०८२-०८-२९'],
    ['1943-04-13', 'en', ''],
    ['2034-04-14', 'np', ''],
  ] as const)('%s in %s is %j', (day, language, text) => {
    expect(bsEntryText(day, language)).toBe(text);
  });
});
