import { describe, expect, it } from 'vitest';
import type { Task } from './record';
import { NO_CARDS, cardTransition } from './cardState';
import type { CardEvent, CardState } from './cardState';
import { adDateText, bsDateText, timesText, timestampText } from './dateTexts';
import { followDay } from './followDay';
import { countEntries, emptyListText, subtitleText, taskEntries, visibleEntries } from './taskEntries';
import type { StatusFilter } from './taskEntries';
import { task as baseTask } from './testing';

const TODAY = '2024-05-10';
const task = (id: string, endDate: string, fields: Partial<Task> = {}): Task =>
  baseTask(id, endDate, { createdAt: '2024-05-01T08:00:00.000Z', ...fields });

// One of each status, on both sides of today.
const LIST: Task[] = [
  task('late', '2024-05-07'),
  task('due', '2024-05-10'),
  task('soon', '2024-05-12'),
  task('later', '2024-06-01'),
  task('done-old', '2024-05-01', { completed: true, completedAt: '2024-05-02T10:00:00.000Z' }),
  task('done-today', '2024-05-10', { completed: true, completedAt: '2024-05-10T10:00:00.000Z' }),
];
const ENTRIES = taskEntries(LIST, TODAY);
const ids = (filter: StatusFilter, from = '', to = '') => visibleEntries(ENTRIES, filter, from, to).map((e) => e.task.id);

describe('visible entries', () => {
  it.each<[StatusFilter, string, string, string[]]>([
    ['pending', '', '', ['late', 'due', 'soon', 'later']],
    ['overdue', '', '', ['late']],
    ['today', '', '', ['due']],
    ['upcoming', '', '', ['soon', 'later']],
    ['completed', '', '', ['done-old', 'done-today']],
    ['all', '', '', ['late', 'due', 'soon', 'later', 'done-old', 'done-today']],
    ['all', '2024-05-10', '2024-05-10', ['due', 'done-today']],
    ['pending', '2024-05-10', '2024-05-10', ['due']],
    ['all', '2024-05-10', '', ['due', 'soon', 'later', 'done-today']],
    ['all', '', '2024-05-07', ['late', 'done-old']],
    ['upcoming', '2024-05-01', '2024-05-31', ['soon']],
    ['all', '2024-05-12', '2024-05-07', []],
  ])('%s from "%s" to "%s"', (filter, from, to, expected) => {
    expect(ids(filter, from, to)).toEqual(expected);
  });
});

describe('counts and subtitle', () => {
  it('counts the whole list by status', () => {
    expect(countEntries(ENTRIES)).toEqual({ pending: 4, overdue: 1, today: 1, upcoming: 2, completed: 2, all: 6 });
  });

  it.each<[string, Task[], string, string]>([
    ['no tasks', [], 'Nothing pending.', 'No tasks yet. Add the first one above.'],
    ['only completed tasks', LIST.slice(4), 'Nothing pending.', 'No tasks match these filters.'],
    ['the mixed list', LIST, '4 pending · 1 overdue · 1 due today', 'No tasks match these filters.'],
  ])('%s', (_name, tasks, subtitle, empty) => {
    const counts = countEntries(taskEntries(tasks, TODAY));
    expect(subtitleText(counts)).toBe(subtitle);
    expect(emptyListText(counts)).toBe(empty);
  });

  it('moves statuses on with the day', () => {
    const counts = countEntries(taskEntries(LIST, '2024-05-11'));
    expect(subtitleText(counts)).toBe('4 pending · 2 overdue · 0 due today');
  });
});

describe('date texts', () => {
  it.each([
    ['2024-05-10', 'Fri, 10 May 2024', 'Baisakh 28, 2081'],
    ['1943-04-14', 'Wed, 14 Apr 1943', 'Baisakh 1, 2000'],
    ['1943-04-13', 'Tue, 13 Apr 1943', ''],
    ['2034-04-13', 'Thu, 13 Apr 2034', 'Chaitra 30, 2090'],
    ['2034-04-14', 'Fri, 14 Apr 2034', ''],
  ])('%s reads %s, BS "%s"', (key, ad, bs) => {
    expect(adDateText(key)).toBe(ad);
    expect(bsDateText(key)).toBe(bs);
  });

  it('writes a day past the valid years as a dash', () => {
    expect(adDateText('10000-01-01')).toBe('—');
  });

  it('writes a timestamp in local time on the 24-hour clock', () => {
    expect(timestampText(new Date(2024, 11, 14, 21, 5, 3, 120).toISOString())).toBe('14 Dec 2024, 21:05');
  });

  it.each([null, undefined, '', 'soon', '2024-13-45T99:00:00.000Z'])('leaves %s empty', (value) => {
    expect(timestampText(value)).toBe('');
  });

  it.each([
    [1, '1 time'],
    [2, '2 times'],
  ])('%i reads %s', (count, text) => {
    expect(timesText(count)).toBe(text);
  });
});

describe('the end-date entry following the day', () => {
  it.each([
    ['2024-05-10', '2024-05-11', 'the old day moves on'],
    ['2024-05-20', '2024-05-20', 'a chosen date stays'],
    ['', '', 'an emptied field stays'],
  ])('%s becomes %s: %s', (entry, expected) => {
    expect(followDay(entry, '2024-05-10', '2024-05-11')).toBe(expected);
  });

  it('a date typed as BS stays on the day typed, even when it was the old today', () => {
    expect(followDay('2024-05-10', '2024-05-10', '2024-05-11', true)).toBe('2024-05-10');
  });
});

describe('card transitions', () => {
  const open = task('open', '2024-05-07');
  const done = task('done', '2024-05-01', { completed: true });
  const detail: CardState = { ...NO_CARDS, detailId: 'open' };
  const armed: CardState = { ...detail, armedDeleteId: 'open' };
  const askComplete: CardState = { ...NO_CARDS, confirm: { kind: 'complete', task: open } };
  const askMove: CardState = { ...NO_CARDS, confirm: { kind: 'transfer', task: open } };
  const detailAsking: CardState = { ...detail, confirm: { kind: 'transfer', task: open } };
  const detailAskingComplete: CardState = { ...detail, confirm: { kind: 'complete', task: open } };
  const detailDone: CardState = { ...NO_CARDS, detailId: 'done' };

  it.each<[string, CardState, CardEvent, CardState, object | null]>([
    ['list: body', NO_CARDS, { type: 'openDetail', id: 'open' }, detail, null],
    ['list: open checkbox', NO_CARDS, { type: 'completeOrReopen', task: open }, askComplete, null],
    ['list: arrow', NO_CARDS, { type: 'moveRequest', task: open }, askMove, null],
    ['list: completed checkbox', NO_CARDS, { type: 'completeOrReopen', task: done }, NO_CARDS, { write: 'reopen', id: 'done' }],
    ['detail: close', detail, { type: 'closeDetail' }, NO_CARDS, null],
    ['detail: Escape', detail, { type: 'escape' }, NO_CARDS, null],
    ['detail: Next day', detail, { type: 'moveRequest', task: open }, detailAsking, null],
    ['detail: Complete', detail, { type: 'completeOrReopen', task: open }, detailAskingComplete, null],
    ['detail: Reopen', detailDone, { type: 'completeOrReopen', task: done }, detailDone, { write: 'reopen', id: 'done' }],
    ['detail: Delete', detail, { type: 'armDelete', id: 'open' }, armed, null],
    ['armed: close clears the arming', armed, { type: 'closeDetail' }, NO_CARDS, null],
    ['armed: Escape answers the question, the card stays', armed, { type: 'escape' }, detail, null],
    ['armed: Cancel clears the arming', armed, { type: 'disarmDelete' }, detail, null],
    ['armed: Confirm delete', armed, { type: 'confirmDelete', id: 'open' }, armed,
      { write: 'delete', id: 'open', then: { type: 'closeDetail' } }],
    ['confirm: Cancel', askComplete, { type: 'cancelConfirm' }, NO_CARDS, null],
    ['confirm: Escape', askMove, { type: 'escape' }, NO_CARDS, null],
    ['confirm: Complete', askComplete, { type: 'confirm' }, NO_CARDS, { write: 'complete', id: 'open' }],
    ['confirm: Move', askMove, { type: 'confirm' }, NO_CARDS, { write: 'transfer', id: 'open' }],
    ['detail with confirm: Cancel', detailAsking, { type: 'cancelConfirm' }, detail, null],
    ['detail with confirm: Escape closes only the confirmation', detailAsking, { type: 'escape' }, detail, null],
    ['detail with confirm: Move', detailAsking, { type: 'confirm' }, detail, { write: 'transfer', id: 'open' }],
    ['no request: confirm does nothing', detail, { type: 'confirm' }, detail, null],
  ])('%s', (_name, state, event, next, effect) => {
    expect(cardTransition(state, event)).toEqual({ next, effect });
  });

  it('keeps the copy taken when asked, whatever happens to the task later', () => {
    const live = task('live', '2024-05-07');
    const { next } = cardTransition(NO_CARDS, { type: 'moveRequest', task: live });
    live.title = 'Renamed';
    live.endDate = '2024-05-08';
    expect(next.confirm?.task).toMatchObject({ title: 'Task live', endDate: '2024-05-07' });
  });

  it('deletes, then closes the detail card', () => {
    const { effect } = cardTransition(armed, { type: 'confirmDelete', id: 'open' });
    expect(cardTransition(armed, effect!.then!).next).toEqual(NO_CARDS);
  });
});
