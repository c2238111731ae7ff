import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanTitle, newTaskId, normalizeTask, normalizeTaskList, storedTask, taskListNeedsIds, type Task } from './record';

const NOW = new Date(2024, 5, 15, 10, 30); // local 2024-06-15
const TODAY = '2024-06-15';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const stored = {
  id: 'a1',
  title: 'Pay rent',
  endDate: '2024-06-20',
  completed: false,
  completedAt: null,
  createdAt: '2024-06-01T08:00:00.000Z',
  transferCount: 0,
};

describe('cleanTitle', () => {
  const letters = (n: number) => 'x'.repeat(n);
  it.each([
    ['not text', 42, ''],
    ['null', null, ''],
    ['runs of white space', '  Buy \t\n milk  ', 'Buy milk'],
    [
      'every white-space character of the set',
      'a\t\n\v\f\r \u00a0\u1680\u2000\u2005\u200a\u2028\u2029\u202f\u205f\u3000\ufeffb',
      'a b',
    ],
    ['characters outside the set stay', 'a\u180eb\u200bc', 'a\u180eb\u200bc'],
    // A title the host would refuse in the reminder, pasted or in an old file.
    ['control characters become spaces', 'Pay\u0001rent\u007f \u001b[1mnow\u0002', 'Pay rent [1mnow'],
    ['a C1 control (NEL) too', '\u0085a\u0085b\u009f', 'a b'],
    ['only white space', ' \u00a0\u3000\ufeff ', ''],
    ['300 letters cut to 255', letters(300), letters(255)],
    ['255 letters kept', letters(255), letters(255)],
    ['white space collapsed before the cut', `${letters(250)}    ${letters(10)}`, `${letters(250)} ${letters(4)}`],
    ['cut on a space leaves no trailing space', `${letters(254)} yz`, letters(254)],
    ['cut through a surrogate pair drops the lone half', `${letters(254)}\u{1f600}`, letters(254)],
    ['a pair that fits is kept', `${letters(253)}\u{1f600}`, `${letters(253)}\u{1f600}`],
    ['a lone high surrogate is dropped', 'Call \ud83d mum', 'Call mum'],
    ['a lone low surrogate is dropped', '\ude00Call', 'Call'],
    ['reversed halves are both dropped', 'a\ude00\ud83db', 'ab'],
  ])('%s', (_name, value, expected) => {
    expect(cleanTitle(value)).toBe(expected);
  });
});

describe('normalizeTask', () => {
  it.each<[string, unknown, Partial<Task> | undefined]>([
    ['absent', undefined, undefined],
    ['null', null, undefined],
    ['boolean', true, undefined],
    ['number', 7, undefined],
    ['text', 'Pay rent', undefined],
    ['list', [stored], undefined],
    ['no title', { ...stored, title: undefined }, undefined],
    ['white-space title', { ...stored, title: ' \t\n ' }, undefined],
    ['title not text', { ...stored, title: 12 }, undefined],
    ['title cleaned', { ...stored, title: '  Pay\t\nrent ' }, { title: 'Pay rent' }],
    ['endDate 2024-02-30', { ...stored, endDate: '2024-02-30' }, { endDate: TODAY }],
    ['endDate 2024-2-3', { ...stored, endDate: '2024-2-3' }, { endDate: TODAY }],
    ['endDate a number', { ...stored, endDate: 20240620 }, { endDate: TODAY }],
    ['completed 1', { ...stored, completed: 1, completedAt: 'x' }, { completed: true, completedAt: 'x' }],
    ['completed text', { ...stored, completed: 'no' }, { completed: true, completedAt: null }],
    ['completed object', { ...stored, completed: {} }, { completed: true }],
    ['completed 0', { ...stored, completed: 0 }, { completed: false }],
    ['completed empty text', { ...stored, completed: '' }, { completed: false }],
    ['completed null', { ...stored, completed: null }, { completed: false }],
    ['completedAt while open', { ...stored, completedAt: '2024-06-02T00:00:00.000Z' }, { completedAt: null }],
    ['completed without completedAt', { ...stored, completed: true, completedAt: undefined }, { completed: true, completedAt: null }],
    ['completedAt not text', { ...stored, completed: true, completedAt: 5 }, { completed: true, completedAt: null }],
    ['transferCount 2.5', { ...stored, transferCount: 2.5 }, { transferCount: 0 }],
    ['transferCount -1', { ...stored, transferCount: -1 }, { transferCount: 0 }],
    ['transferCount text', { ...stored, transferCount: '3' }, { transferCount: 0 }],
    ['transferCount Infinity', { ...stored, transferCount: Infinity }, { transferCount: 0 }],
    ['transferCount 4', { ...stored, transferCount: 4 }, { transferCount: 4 }],
    ['id kept untrimmed', { ...stored, id: ' a1 ' }, { id: ' a1 ' }],
    ['createdAt empty text kept', { ...stored, createdAt: '' }, { createdAt: '' }],
    ['createdAt missing', { ...stored, createdAt: undefined }, { createdAt: NOW.toISOString() }],
    ['createdAt a number', { ...stored, createdAt: 1 }, { createdAt: NOW.toISOString() }],
  ])('%s', (_name, value, expected) => {
    const task = normalizeTask(value);
    if (expected === undefined) expect(task).toBeUndefined();
    else expect(task).toEqual({ ...stored, ...expected });
  });

  it.each([undefined, '', 5, null])('gives a new id for id %j', (id) => {
    const task = normalizeTask({ ...stored, id });
    expect(task?.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('has the seven members, in order, and keeps whatever else was stored aside', () => {
    const task = normalizeTask({ extra: 1, ...stored, transferCount: 2 });
    expect(Object.keys(task ?? {})).toEqual([
      'id', 'title', 'endDate', 'completed', 'completedAt', 'createdAt', 'transferCount', 'unread',
    ]);
    expect(task?.unread).toEqual({ extra: 1 });
  });

  it('gives a repeating task its series members after the seven, and keeps them aside when the repeat is unknown', () => {
    const series = { ...stored, repeat: 'weekly', anchor: '2024-06-13', completions: [] };
    expect(Object.keys(normalizeTask(series) ?? {})).toEqual([
      'id', 'title', 'endDate', 'completed', 'completedAt', 'createdAt', 'transferCount', 'repeat', 'anchor', 'completions',
    ]);
    expect(normalizeTask({ ...series, repeat: 'fortnightly' })).toEqual({
      ...normalizeTask(stored),
      unread: { repeat: 'fortnightly', anchor: '2024-06-13', completions: [] },
    });
  });
});

describe('normalizeTaskList', () => {
  const task = (id: string, endDate: string, createdAt: string, completed = false) => ({
    ...stored, id, title: id, endDate, createdAt, completed,
  });

  it.each([undefined, null, 5, 'tasks', { tasks: [] }])('reads %j as an empty list', (value) => {
    expect(normalizeTaskList(value)).toEqual([]);
  });

  it('drops rejected records and keeps a later duplicate of an id under a new id', () => {
    const list = normalizeTaskList([
      task('a', '2024-06-20', 'c1'),
      null,
      { ...task('b', '2024-06-20', 'c2'), title: '  ' },
      { ...task('a', '2024-06-01', 'c0'), title: 'second a' },
    ]);
    expect(list.map((t) => t.title)).toEqual(['second a', 'a']);
    expect(list[1].id).toBe('a');
    expect(list[0].id).not.toBe('a');
  });

  it.each<[string, unknown, boolean]>([
    ['ids all there and distinct', [task('a', 'd', 'c'), task('b', 'd', 'c')], false],
    ['a task without an id', [task('a', 'd', 'c'), { title: 'no id' }], true],
    ['an empty id', [{ ...task('a', 'd', 'c'), id: '' }], true],
    ['an id that is not text', [{ ...task('a', 'd', 'c'), id: 7 }], true],
    ['two tasks sharing an id', [task('a', 'd', 'c'), { ...task('a', 'd', 'c'), title: 'other' }], true],
    ['a duplicate only among dropped records', [task('a', 'd', 'c'), { ...task('a', 'd', 'c'), title: ' ' }, { id: 'x' }], false],
    ['not a list', { tasks: [] }, false],
  ])('taskListNeedsIds: %s', (_name, value, needs) => {
    expect(taskListNeedsIds(value)).toBe(needs);
  });

  it.each([
    ['open before completed, whatever the dates', [task('done', '2024-06-14', 't1', true), task('open', '2024-06-16', 't2')], ['open', 'done']],
    ['by end date', [task('late', '2024-07-01', 't1'), task('soon', '2024-06-16', 't2')], ['soon', 'late']],
    ['same day by createdAt', [task('b', '2024-06-16', '2024-06-02T00:00:00.000Z'), task('a', '2024-06-16', '2024-06-01T23:00:00.000Z')], ['a', 'b']],
    ['ties keep their stored order', [task('z', '2024-06-16', 't'), task('y', '2024-06-16', 't'), task('x', '2024-06-16', 't')], ['z', 'y', 'x']],
    ['completed ones sorted too', [task('c2', '2024-06-10', 't', true), task('c1', '2024-06-01', 't', true)], ['c1', 'c2']],
  ])('orders %s', (_name, value, ids) => {
    expect(normalizeTaskList(value).map((t) => t.id)).toEqual(ids);
  });
});

describe('newTaskId', () => {
  it('is a version 4 UUID where the platform has one', () => {
    expect(newTaskId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('falls back to the time and a random number in base 36', () => {
    vi.stubGlobal('crypto', {});
    const id = newTaskId();
    const match = /^task-([0-9a-z]+)-([0-9a-z]+)$/.exec(id);
    expect(match).not.toBeNull();
    expect(parseInt(match![1]!, 36)).toBe(NOW.getTime());
    expect(parseInt(match![2]!, 36)).toBeLessThan(1_000_000);
  });
});

describe('members this version does not read', () => {
  it.each([
    ['a repeat kind it does not know', { repeat: 'daily', anchor: '2024-06-01', completions: [1] }],
    ['a repeat kind of another case', { repeat: 'YEARLY' }],
    ['a repeat that is a number', { repeat: 7 }],
    ['a member of a later version', { colour: 'red', notes: { a: 1 } }],
  ])('are written back as they were: %s', (_name, extra) => {
    const task = normalizeTask({ ...stored, ...extra });
    expect(task?.repeat).toBeUndefined();
    expect(storedTask(task as Task)).toEqual({ ...stored, ...extra });
  });

  it('are not there for a record read whole', () => {
    const task = normalizeTask(stored) as Task;
    expect('unread' in task).toBe(false);
    expect(storedTask(task)).toBe(task);
  });
});
