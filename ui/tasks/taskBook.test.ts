import { describe, expect, it } from 'vitest';
import { normalizeTaskList, type Task } from './record';
import { applyChange, bounds, boundsCounts, normalizeChange, runIndex, visibleRuns, type Runs } from './taskBook';
import { countEntries, STATUS_FILTERS, taskEntries, visibleEntries } from './taskEntries';
import { task } from './testing';

// Open and completed tasks over two years, several to a day, in stored order.
function sample(): Task[] {
  const tasks: Task[] = [];
  for (let i = 0; i < 300; i++) {
    const day = new Date(Date.UTC(2023, 0, 1 + ((i * 7) % 600)));
    const endDate = day.toISOString().slice(0, 10);
    tasks.push(task(`t${i}`, endDate, { completed: i % 3 === 0, createdAt: `2023-01-01T00:00:${String(i % 60).padStart(2, '0')}.000Z` }));
  }
  return normalizeTaskList(tasks);
}

const ids = (tasks: readonly Task[], runs: Runs) =>
  Array.from({ length: runs.length }, (_, position) => tasks[runIndex(runs, position)].id);

describe('the runs of the stored order', () => {
  const tasks = sample();
  const days = ['2022-12-01', '2023-06-15', '2023-08-20', '2024-03-01', '2025-01-01'];
  const ranges: [string, string][] = [['', ''], ['2023-05-01', ''], ['', '2023-09-30'], ['2023-03-01', '2023-10-31'], ['2023-09-01', '2023-03-01']];

  it.each(days)('count as the whole-list count does on %s', (today) => {
    expect(boundsCounts(bounds(tasks, today))).toEqual(countEntries(taskEntries(tasks, today)));
  });

  it('pick the tasks the whole-list filter picks, for every filter, range and day', () => {
    for (const today of days) {
      const b = bounds(tasks, today);
      const entries = taskEntries(tasks, today);
      for (const { value: filter } of STATUS_FILTERS) {
        for (const [from, to] of ranges) {
          const { runs } = visibleRuns(tasks, b, filter, from, to, today, true);
          const expected = visibleEntries(entries, filter, from, to).map((entry) => entry.task.id);
          expect(ids(tasks, runs), `${filter} ${from}..${to} on ${today}`).toEqual(expected);
        }
      }
    }
  });

  it('fold completed tasks that ended over a year ago until asked, under Completed and All', () => {
    const list = normalizeTaskList([
      task('open-old', '2022-01-01'),
      task('done-old', '2023-05-09', { completed: true }),
      task('done-edge', '2023-05-11', { completed: true }),
      task('done-new', '2024-05-01', { completed: true }),
    ]);
    const today = '2024-05-10';
    const b = bounds(list, today);
    const folded = visibleRuns(list, b, 'completed', '', '', today, false);
    expect([ids(list, folded.runs), folded.folded]).toEqual([['done-edge', 'done-new'], 1]);
    const all = visibleRuns(list, b, 'all', '', '', today, false);
    // An open task is never folded, however old.
    expect([ids(list, all.runs), all.folded]).toEqual([['open-old', 'done-edge', 'done-new'], 1]);
    const shown = visibleRuns(list, b, 'completed', '', '', today, true);
    expect([ids(list, shown.runs), shown.folded]).toEqual([['done-old', 'done-edge', 'done-new'], 0]);
  });
});

describe('applyChange', () => {
  const list = normalizeTaskList([
    task('a', '2024-05-01'),
    task('b', '2024-05-03'),
    task('c', '2024-05-05'),
    task('d', '2024-05-02', { completed: true }),
  ]);

  it.each<[string, { upsert: Task[]; remove: string[] }]>([
    ['an added task among the others', { upsert: [task('n', '2024-05-04')], remove: [] }],
    ['a task moved to a later day', { upsert: [task('a', '2024-05-06', { transferCount: 1 })], remove: [] }],
    ['a task completed', { upsert: [task('b', '2024-05-03', { completed: true, completedAt: 'x' })], remove: [] }],
    ['a task reopened', { upsert: [task('d', '2024-05-02')], remove: [] }],
    ['a task removed', { upsert: [], remove: ['c'] }],
    ['an unknown id removed', { upsert: [], remove: ['zz'] }],
    ['a tie with an existing task', { upsert: [task('m', '2024-05-03')], remove: [] }],
  ])('gives the order a full normalisation gives for %s', (_name, change) => {
    const replaced = new Set([...change.remove, ...change.upsert.map((t) => t.id)]);
    const naive = normalizeTaskList([...list.filter((t) => !replaced.has(t.id)), ...change.upsert]);
    const before = [...list];
    expect(applyChange(list, change)).toEqual(naive);
    expect(list).toEqual(before);
  });
});

describe('normalizeChange', () => {
  it('takes a change as a read would: no id, no title or a repeated id is dropped, ids must be text', () => {
    const change = normalizeChange({
      upsert: [
        { ...task('a', '2024-05-01'), title: '  Spaced   out ' },
        { title: 'No id', endDate: '2024-05-01' },
        { id: 'untitled', title: '  ' },
        { ...task('a', '2024-05-02'), title: 'Second a' },
        'not a task',
      ],
      remove: ['b', 7, null],
    });
    expect(change?.upsert.map((t) => [t.id, t.title])).toEqual([['a', 'Spaced out']]);
    expect(change?.remove).toEqual(['b']);
  });

  it.each([null, [], 'text', { upsert: [] }, { remove: [] }, { upsert: {}, remove: [] }])('is undefined for %j', (value) => {
    expect(normalizeChange(value)).toBeUndefined();
  });
});
