import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import type { Task } from './record';
import {
  addTask,
  changeTasks,
  deleteTask,
  moveTaskToNextDay,
  openTaskStore,
  readTasks,
  setTaskCompleted,
  skipTaskOccurrence,
  updateTask,
  watchStoredTasks,
} from './store';

const NOW = new Date(2024, 5, 15, 10, 30); // local 2024-06-15
const TODAY = '2024-06-15';

let fake: FakeHost;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  fake = new FakeHost();
  setHostBridge(fake.bridge('tasks'));
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  setHostBridge(undefined);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const ops = () => fake.calls.map((c) => c.op);
const storedTasks = () => fake.files.get('tasks.json')?.tasks as Task[] | undefined;
const task = (id: string, fields: Partial<Task> = {}): Task => ({
  id,
  title: `Task ${id}`,
  endDate: '2024-06-20',
  completed: false,
  completedAt: null,
  createdAt: `2024-06-01T00:00:0${id.length}.000Z`,
  transferCount: 0,
  ...fields,
});
const seed = (...tasks: Task[]) => fake.files.set('tasks.json', { tasks });

describe('readTasks', () => {
  it.each<[string, Record<string, unknown> | undefined]>([
    ['no file', undefined],
    ['an empty object', {}],
    ['tasks null', { tasks: null }],
    ['tasks a number', { tasks: 3 }],
    ['tasks an object', { tasks: { a: task('a') } }],
  ])('reads %s as an empty list without a log line', async (_name, file) => {
    if (file) fake.files.set('tasks.json', file);
    expect(await readTasks()).toEqual([]);
    expect(consoleError).not.toHaveBeenCalled();
  });

  it('normalises what it reads', async () => {
    seed(task('b', { endDate: '2024-06-30' }), task('a'));
    expect((await readTasks()).map((t) => t.id)).toEqual(['a', 'b']);
    expect(ops()).not.toContain('store.save');
  });

  it('stores new ids once for tasks without one or sharing one, so a change finds them', async () => {
    const noId: Partial<Task> = task('n');
    delete noId.id;
    fake.files.set('tasks.json', { tasks: [task('a'), noId, { ...task('a'), title: 'second a' }] });
    const read = await readTasks();
    expect(read.map((t) => t.title).sort()).toEqual(['Task a', 'Task n', 'second a']);
    expect(new Set(read.map((t) => t.id)).size).toBe(3);
    expect(storedTasks()?.map((t) => t.id).sort()).toEqual(read.map((t) => t.id).sort());
    // The next read finds the same ids and writes nothing.
    const saves = ops().filter((op) => op === 'store.save').length;
    expect((await readTasks()).map((t) => t.id)).toEqual(read.map((t) => t.id));
    expect(ops().filter((op) => op === 'store.save').length).toBe(saves);
    const completed = read.find((t) => t.title === 'Task n') as Task;
    await setTaskCompleted(completed.id, true);
    expect(storedTasks()?.find((t) => t.title === 'Task n')?.completed).toBe(true);
  });

  it.each(['store.load', 'store.get'])('logs and gives an empty list when %s fails', async (op) => {
    seed(task('a'));
    const error = new Error('disk gone');
    fake.fail(op, error);
    expect(await readTasks()).toEqual([]);
    expect(consoleError).toHaveBeenCalledWith('[tasks] read failed, using an empty list:', error);
  });
});

describe('openTaskStore', () => {
  it('opens tasks.json once per window, sharing an opening in progress', async () => {
    const [a, b] = await Promise.all([openTaskStore(), openTaskStore(), readTasks()]);
    expect(a).toBe(b);
    await openTaskStore();
    expect(fake.callsOf('store.load')).toEqual([{ path: 'tasks.json', autoSave: 200 }]);
  });

  it('remembers a failed opening: reads stay empty and changes fail', async () => {
    fake.fail('store.load');
    expect(await readTasks()).toEqual([]);
    fake.clearFailure('store.load');
    seed(task('a'));
    expect(await readTasks()).toEqual([]);
    await expect(addTask('New', TODAY)).rejects.toThrow('store.load failed');
    expect(fake.callsOf('store.load')).toHaveLength(1);
    expect(consoleError).toHaveBeenCalledTimes(2);
  });
});

describe('changeTasks', () => {
  it('stores, saves and broadcasts the normalised list, and returns it', async () => {
    seed(task('late', { endDate: '2024-07-01' }));
    const result = await changeTasks((tasks) => [...tasks, task('soon', { title: '  Soon \n now ' })]);
    expect(result.map((t) => [t.id, t.title])).toEqual([['soon', 'Soon now'], ['late', 'Task late']]);
    expect(ops()).toEqual(['store.load', 'store.get', 'store.set', 'store.save', 'event.emit']);
    expect(storedTasks()).toEqual(result);
    // The other windows get the change alone, with the length it leaves.
    expect(fake.emitted).toEqual([{
      event: 'tasks-changed',
      payload: { upsert: [result[0]], remove: [], length: 2, writer: expect.any(String) },
    }]);
  });

  it('writes back what it does not read of a stored task, an unknown repeat kind too', async () => {
    const odd = { ...task('odd'), repeat: 'daily', anchor: '2024-06-01', colour: 'red' };
    fake.files.set('tasks.json', { tasks: [odd] });
    await addTask('New', TODAY);
    expect(storedTasks()?.find((t) => t.id === 'odd')).toEqual(odd);
    const sent = fake.emitted.at(-1)?.payload as { upsert: unknown[] };
    expect(sent.upsert).toHaveLength(1);
  });

  it("takes in another copy's tasks when the host merged them into the save", async () => {
    seed(task('a'));
    const seen: string[][] = [];
    const stop = watchStoredTasks((tasks) => seen.push(tasks.map((t) => t.id)));
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    // As the host answers when another copy wrote the file since it was read.
    fake.on('store.save', () => {
      fake.on('store.get', () => [[task('a'), task('theirs'), task('mine')], true]);
      return { merged: true };
    });
    await addTask('Mine', TODAY);
    await vi.waitFor(() => expect(seen.at(-1)).toHaveLength(3));
    expect([...(seen.at(-1) ?? [])].sort()).toEqual(['a', 'mine', 'theirs']);
    // The other windows are sent the length the merge left, so they read too.
    expect(fake.emitted.at(-1)?.payload).toMatchObject({ length: 3 });
    stop();
  });

  it('writes tasks.json in the form a JSON reader expects', async () => {
    await addTask('Water the plants', '2024-06-18');
    await setTaskCompleted((await readTasks())[0]!.id, true);
    const file = JSON.parse(JSON.stringify(fake.files.get('tasks.json'))) as Record<string, unknown>;
    expect(Object.keys(file)).toEqual(['tasks']);
    const [record] = file.tasks as Record<string, unknown>[];
    expect(record).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      title: 'Water the plants',
      endDate: '2024-06-18',
      completed: true,
      completedAt: NOW.toISOString(),
      createdAt: NOW.toISOString(),
      transferCount: 0,
    });
    expect(record!.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('applies changes issued together one at a time, in order, losing none', async () => {
    const results = await Promise.all([
      addTask('One', '2024-06-18'),
      addTask('Two', '2024-06-17'),
      addTask('Three', '2024-06-16'),
    ]);
    expect(results.map((r) => r?.length)).toEqual([1, 2, 3]);
    expect(storedTasks()?.map((t) => t.title)).toEqual(['Three', 'Two', 'One']);
    expect(fake.emitted.map((e) => (e.payload as { length: number }).length)).toEqual([1, 2, 3]);
    // Each change reads only after the previous one has broadcast (a page that
    // does not follow the broadcasts reads before every change).
    expect(ops()).toEqual([
      'store.load',
      ...Array(3).fill(['store.get', 'store.set', 'store.save', 'event.emit']).flat(),
    ]);
  });

  it.each([
    ['updateTask', () => updateTask('gone', { title: 'x' })],
    ['setTaskCompleted', () => setTaskCompleted('gone', true)],
    ['moveTaskToNextDay', () => moveTaskToNextDay('gone')],
    ['deleteTask', () => deleteTask('gone')],
  ])('%s of an id matching nothing still saves and broadcasts', async (name, change) => {
    seed(task('a'));
    const result = await change();
    expect(result).toEqual([task('a')]);
    expect(fake.saves).toHaveLength(1);
    expect(fake.emitted).toEqual([{
      event: 'tasks-changed',
      payload: { upsert: [], remove: name === 'deleteTask' ? ['gone'] : [], length: 1, writer: expect.any(String) },
    }]);
  });

  it.each(['store.load', 'store.get', 'store.set', 'store.save', 'event.emit'])('stops at a failure of %s and passes it on', async (op) => {
    seed(task('a'));
    const error = new Error(`${op} refused`);
    fake.fail(op, error);
    await expect(addTask('New', TODAY)).rejects.toBe(error);
    await vi.waitFor(() => expect(ops().slice(ops().indexOf(op))).toEqual(
      // After a failed store the window reads back what the host kept.
      op === 'store.set' || op === 'store.save' ? [op, 'store.get'] : [op],
    ));
    if (op !== 'event.emit') expect(fake.emitted).toEqual([]);
    // A saved file whose broadcast failed stays saved.
    expect(storedTasks()?.length).toBe(op === 'event.emit' ? 2 : 1);
    expect(consoleError).not.toHaveBeenCalled();
  });

  it('goes on with the next change after one fails', async () => {
    fake.failNext('store.save');
    const first = addTask('First', TODAY);
    const second = changeTasks(() => {
      throw new Error('bad transform');
    });
    const third = addTask('Third', TODAY);
    await expect(first).rejects.toThrow('store.save failed');
    await expect(second).rejects.toThrow('bad transform');
    // The failed save took the host's copy back to the file: the third builds
    // on what is stored, so "First" is not saved behind the user's back.
    expect((await third)?.map((t) => t.title)).toEqual(['Third']);
    expect(fake.emitted).toHaveLength(1);
  });
});

describe('changes from a window that shows the list', () => {
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('shows changes issued together at once, stores them after in order, and a failed one is told alone', async () => {
    seed(task('a'));
    const shown: string[][] = [];
    const stop = watchStoredTasks((tasks) => shown.push(tasks.map((t) => t.title)));
    await settle();
    fake.failNext('store.save');
    const first = addTask('One', '2024-06-18');
    const second = addTask('Two', '2024-06-17');
    const third = deleteTask('a');
    for (let i = 0; i < 20; i++) await Promise.resolve();
    // All three on screen before the store has been asked for any.
    expect(shown[shown.length - 1]).toEqual(['Two', 'One']);
    expect(ops()).not.toContain('store.set');

    await expect(first).rejects.toThrow('store.save failed');
    expect((await second)?.map((t) => t.title)).toEqual(['Two', 'Task a']);
    expect((await third)?.map((t) => t.title)).toEqual(['Two']);
    expect(storedTasks()?.map((t) => t.title)).toEqual(['Two']);
    expect(fake.emitted.map((e) => (e.payload as { length: number }).length)).toEqual([2, 1]);
    stop();
  });
});

describe('change operations', () => {
  it('addTask writes nothing for a blank title', async () => {
    expect(await addTask(' \t\u3000 ', TODAY)).toBeUndefined();
    expect(fake.calls).toEqual([]);
  });

  it.each(['', '2024-02-30', '15/06/2024'])('addTask with end date %j uses today', async (endDate) => {
    const [added] = (await addTask('Call home', endDate))!;
    expect(added).toMatchObject({ title: 'Call home', endDate: TODAY, completed: false, completedAt: null, transferCount: 0 });
  });

  it.each([
    ['2024-02-28', '2024-02-29', 1],
    ['2023-12-31', '2024-01-01', 1],
    ['2024-06-12', '2024-06-13', 1], // from its own end date, not from today
    ['9999-12-31', TODAY, 1], // past the valid years: today, yet still counted as a move
  ])('moveTaskToNextDay from %s gives %s', async (endDate, expected, count) => {
    seed(task('a', { endDate }));
    const [moved] = await moveTaskToNextDay('a');
    expect(moved).toMatchObject({ endDate: expected, transferCount: count });
  });

  it('setTaskCompleted stamps completion and clears it again', async () => {
    seed(task('a'));
    let [a] = await setTaskCompleted('a', true);
    expect(a).toMatchObject({ completed: true, completedAt: NOW.toISOString() });
    [a] = await setTaskCompleted('a', false);
    expect(a).toMatchObject({ completed: false, completedAt: null });
    vi.setSystemTime(new Date(2024, 5, 16, 8, 0));
    [a] = await setTaskCompleted('a', true);
    expect(a!.completedAt).toBe(new Date(2024, 5, 16, 8, 0).toISOString());
  });

  it('updateTask patches only the record with that id', async () => {
    seed(task('a'), task('b'));
    const result = await updateTask('b', { title: 'Renamed', endDate: '2024-06-01' });
    expect(result).toEqual([task('b', { title: 'Renamed', endDate: '2024-06-01' }), task('a')]);
  });

  it('deleteTask removes the record', async () => {
    seed(task('a'), task('b'));
    expect((await deleteTask('a')).map((t) => t.id)).toEqual(['b']);
    expect(storedTasks()?.map((t) => t.id)).toEqual(['b']);
  });
});

describe('repeating tasks', () => {
  const JESTHA_32_2081 = '2024-06-14'; // yesterday
  const yearly = (fields: Partial<Task> = {}) =>
    task('y', { endDate: JESTHA_32_2081, repeat: 'yearly', anchor: JESTHA_32_2081, completions: [], ...fields });

  it('addTask starts a series on its end date and stores a plain task as before', async () => {
    await addTask('Birthday', JESTHA_32_2081, 'yearly');
    await addTask('Call home', TODAY, 'none');
    const [birthday, call] = storedTasks()!;
    expect(birthday).toMatchObject({ repeat: 'yearly', anchor: JESTHA_32_2081, completions: [] });
    expect(Object.keys(call!)).toEqual(['id', 'title', 'endDate', 'completed', 'completedAt', 'createdAt', 'transferCount']);
  });

  it('completing an overdue occurrence records it and moves to the first after today', async () => {
    seed(yearly());
    await setTaskCompleted('y', true);
    expect(storedTasks()).toEqual([
      yearly({ endDate: '2025-06-14', completions: [{ occurrence: JESTHA_32_2081, completedAt: NOW.toISOString() }] }),
    ]);
  });

  it.each([
    ['moves to the next occurrence', yearly(), [yearly({ endDate: '2025-06-14' })]],
    ['removes the task after the last occurrence in the table', yearly({ endDate: '2034-04-13', anchor: '2034-04-13' }), []],
  ])('skipTaskOccurrence %s', async (_name, before, after) => {
    seed(before);
    expect(await skipTaskOccurrence('y')).toEqual(after);
  });
});
