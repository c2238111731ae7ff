// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { Task } from './record';
import { flush, task as baseTask, tasksHostAround } from './testing';
import { TasksWindow } from './TasksWindow';

// 2024-05-10, mid-morning local time.
const NOW = new Date(2024, 4, 10, 10, 0);
const TODAY = '2024-05-10';

const host = tasksHostAround(NOW);
const stored = () => host.stored();

const task = (id: string, endDate: string, fields: Partial<Task> = {}): Task =>
  baseTask(id, endDate, { createdAt: new Date(2024, 4, 1, 9, 30).toISOString(), ...fields });
const seed = (...tasks: Task[]) => host.fake.files.set('tasks.json', { tasks });
const storedTask = (id: string) => stored().find((t) => t.id === id);

async function openWindow() {
  const view = render(<TasksWindow />);
  expect(screen.getByText('Loading tasks…')).toBeTruthy();
  await flush();
  await flush();
  expect(screen.getByText('Tasks')).toBeTruthy();
  return view;
}
const item = (title: string) => screen.getByText(title).closest('li') as HTMLLIElement;
const dialog = (name: string) => screen.getByRole('dialog', { name });
const status = () => screen.getByRole('status').textContent;
const escape = () => fireEvent.keyDown(document.body, { key: 'Escape' });
const logged = (text: string) => host.consoleError.mock.calls.some(([first]) => first === text);

describe('the list', () => {
  it('shows subtitle, chip counts, items and their meta', async () => {
    seed(
      task('late', '2024-05-07', { transferCount: 2 }),
      task('due', TODAY),
      task('soon', '2024-05-12'),
      task('done', '2024-05-01', { completed: true, completedAt: '2024-05-02T10:00:00.000Z' }),
    );
    await openWindow();
    expect(screen.getByText('3 pending · 1 overdue · 1 due today')).toBeTruthy();
    const chips = [...document.querySelectorAll('.tasks__chip')].map((chip) => chip.textContent);
    expect(chips).toEqual(['Pending3', 'Overdue1', 'Due today1', 'Upcoming1', 'Completed1', 'All4']);
    expect(document.querySelector('.tasks__chip--active')?.getAttribute('aria-pressed')).toBe('true');

    const late = item('Task late');
    expect(late.className).toBe('task task--overdue');
    expect(within(late).getByText('Overdue').className).toBe('task__status');
    expect(within(late).getByText('Tue, 7 May 2024')).toBeTruthy();
    expect(within(late).getByText('Baisakh 25, 2081').className).toBe('task__date task__date--bs');
    expect(within(late).getByTitle('Times moved to the next day').textContent).toBe('↷2');
    expect(screen.queryByText('Task done')).toBeNull();

    fireEvent.click(screen.getByText('Completed'));
    const done = item('Task done');
    expect(done.className).toBe('task task--completed');
    expect(within(done).queryByRole('button', { name: 'Transfer “Task done” to the next day' })).toBeNull();
    expect((within(done).getByRole('checkbox') as HTMLInputElement).checked).toBe(true);
  });

  it('filters by an inclusive range until the dates are cleared', async () => {
    seed(task('a', '2024-05-09'), task('b', TODAY), task('c', '2024-05-11'));
    await openWindow();
    const clear = screen.getByText('Clear dates') as HTMLButtonElement;
    expect(clear.disabled).toBe(true);
    const [from, to] = screen.getAllByDisplayValue('').filter((input) => (input as HTMLInputElement).type === 'date');
    fireEvent.input(from!, { target: { value: TODAY } });
    expect(clear.disabled).toBe(false);
    fireEvent.input(to!, { target: { value: TODAY } });
    expect([...document.querySelectorAll('.task__title')].map((t) => t.textContent)).toEqual(['Task b']);
    fireEvent.input(from!, { target: { value: '2024-05-11' } });
    expect(screen.getByText('No tasks match these filters.')).toBeTruthy();
    fireEvent.click(clear);
    expect(document.querySelectorAll('.task')).toHaveLength(3);
  });

  it('reads "No tasks yet" with an empty list', async () => {
    await openWindow();
    expect(screen.getByText('Nothing pending.')).toBeTruthy();
    expect(screen.getByText('No tasks yet. Add the first one above.')).toBeTruthy();
  });
});

describe('a long list', () => {
  const many = (count: number) =>
    Array.from({ length: count }, (_, i) => task(`n${String(i).padStart(3, '0')}`, '2024-05-20', {
      createdAt: new Date(2024, 4, 1, 9, 0, i).toISOString(),
    }));
  const rows = () => screen.getAllByRole('listitem');
  const focused = () => document.activeElement as HTMLElement;

  it('renders a window of rows that tell their place, and the keys reach every task', async () => {
    seed(...many(150));
    await openWindow();
    expect(rows().length).toBeLessThan(150);
    expect(rows()[0]!.getAttribute('aria-setsize')).toBe('150');
    expect(rows().map((row) => row.tabIndex).filter((index) => index === 0)).toHaveLength(1);

    rows()[0]!.focus();
    for (const [key, place, title] of [
      ['End', '150', 'Task n149'],
      ['ArrowUp', '149', 'Task n148'],
      ['Home', '1', 'Task n000'],
      ['ArrowDown', '2', 'Task n001'],
    ] as const) {
      fireEvent.keyDown(focused(), { key });
      await flush();
      expect([focused().getAttribute('aria-posinset'), focused().querySelector('.task__title')?.textContent]).toEqual([place, title]);
      expect(focused().tabIndex).toBe(0);
    }
  });

  it('folds completed tasks older than a year under a button', async () => {
    seed(
      task('old', '2023-04-01', { completed: true, completedAt: '2023-04-01T10:00:00.000Z' }),
      task('recent', '2024-05-01', { completed: true, completedAt: '2024-05-01T10:00:00.000Z' }),
    );
    await openWindow();
    fireEvent.click(screen.getByText('Completed'));
    await flush();
    expect(screen.queryByText('Task old')).toBeNull();
    expect(screen.getByText('Task recent')).toBeTruthy();
    fireEvent.click(screen.getByText('Show 1 completed task older than a year'));
    await flush();
    expect(screen.getByText('Task old')).toBeTruthy();
    expect(screen.queryByText(/older than a year/)).toBeNull();
  });
});

describe('cards', () => {
  it('asks before completing from the list, with the primary button focused', async () => {
    seed(task('a', '2024-05-12'));
    await openWindow();
    const check = within(item('Task a')).getByRole('checkbox', { name: 'Mark “Task a” complete' }) as HTMLInputElement;
    fireEvent.click(check);
    expect(check.checked).toBe(false);
    const card = dialog('Mark this task complete?');
    expect(within(card).getByText('Task a').className).toBe('confirm__task');
    const primary = within(card).getByText('Complete');
    expect(document.activeElement).toBe(primary);
    fireEvent.click(primary);
    expect(screen.queryByRole('dialog')).toBeNull();
    await flush();
    expect(storedTask('a')?.completed).toBe(true);
    expect(status()).toBe('Task completed.');
  });

  it('reopens from the list without asking', async () => {
    seed(task('a', TODAY, { completed: true, completedAt: '2024-05-09T10:00:00.000Z' }));
    await openWindow();
    fireEvent.click(screen.getByText('All'));
    fireEvent.click(within(item('Task a')).getByRole('checkbox', { name: 'Reopen “Task a”' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await flush();
    expect(storedTask('a')).toMatchObject({ completed: false, completedAt: null });
    expect(status()).toBe('Task reopened.');
    expect(item('Task a').className).toBe('task task--today');
  });

  it('moves through both cards; Escape closes one card at a time', async () => {
    seed(task('a', '2024-05-07', { transferCount: 1 }));
    await openWindow();
    fireEvent.click(screen.getByText('Task a'));
    const detail = dialog('Task detail');
    expect(within(detail).getByText('Overdue').className).toBe('modal__badge modal__badge--overdue');
    expect(within(detail).getByText('End date').nextElementSibling?.textContent).toBe(
      'Tue, 7 May 2024 · Baisakh 25, 2081 BS',
    );
    expect(within(detail).getByText('Created').nextElementSibling?.textContent).toBe('1 May 2024, 09:30');
    expect(within(detail).getByText('Transferred').nextElementSibling?.textContent).toBe('1 time');
    expect(within(detail).queryByText('Completed')).toBeNull();

    fireEvent.click(within(detail).getByText('Next day'));
    const confirm = dialog('Move this task to the next day?');
    expect(within(confirm).getByText('From').nextElementSibling?.textContent).toBe('Tue, 7 May 2024 · Baisakh 25, 2081 BS');
    expect(within(confirm).getByText('To').nextElementSibling?.textContent).toBe('Wed, 8 May 2024 · Baisakh 26, 2081 BS');
    expect(within(confirm).getByText('Already moved').nextElementSibling?.textContent).toBe('1 time');

    escape();
    expect(screen.queryByRole('dialog', { name: 'Move this task to the next day?' })).toBeNull();
    expect(dialog('Task detail')).toBeTruthy();

    fireEvent.click(within(dialog('Task detail')).getByText('Next day'));
    fireEvent.click(within(dialog('Move this task to the next day?')).getByText('Move'));
    await flush();
    // The detail card follows the stored task: still overdue, moved twice.
    expect(storedTask('a')).toMatchObject({ endDate: '2024-05-08', transferCount: 2 });
    expect(within(dialog('Task detail')).getByText('Transferred').nextElementSibling?.textContent).toBe('2 times');
    expect(status()).toBe('Moved to the next day.');

    escape();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes the confirmation alone from its backdrop', async () => {
    seed(task('a', '2024-05-12'));
    await openWindow();
    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Complete'));
    fireEvent.click(dialog('Mark this task complete?'));
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    fireEvent.click(dialog('Mark this task complete?').parentElement!);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    fireEvent.click(dialog('Task detail').parentElement!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('deletes on the second press; closing disarms', async () => {
    seed(task('a', '2024-05-12'), task('b', '2024-05-12'));
    await openWindow();
    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Delete'));
    expect(within(dialog('Task detail')).getByText('Confirm delete').className).toBe('tasks__btn tasks__btn--danger');
    fireEvent.click(within(dialog('Task detail')).getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByText('Task a'));
    expect(within(dialog('Task detail')).queryByText('Confirm delete')).toBeNull();

    fireEvent.click(within(dialog('Task detail')).getByText('Delete'));
    fireEvent.click(within(dialog('Task detail')).getByText('Confirm delete'));
    await flush();
    expect(stored().map((t) => t.id)).toEqual(['b']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(status()).toBe('Task deleted.');
  });

  it('shows the AD date alone outside the BS range', async () => {
    seed(task('far', '2040-01-06'));
    await openWindow();
    expect(document.querySelector('.task__date--bs')).toBeNull();
    fireEvent.click(screen.getByText('Task far'));
    expect(within(dialog('Task detail')).getByText('End date').nextElementSibling?.innerHTML).toBe('Fri, 6 Jan 2040');
  });
});

describe('what the host tells about tasks.json', () => {
  it('shows it once in the status line', async () => {
    host.fake.notices.set('tasks.json', 'tasks.json could not be read, so it was kept as /data/tasks.json.damaged-1.');
    await openWindow();
    await flush();
    expect(status()).toBe('tasks.json could not be read, so it was kept as /data/tasks.json.damaged-1.');
    cleanup();
    await openWindow();
    await flush();
    expect(status()).toBe('');
  });
});

describe('failed writes', () => {
  it('says "Could not save that change." and leaves the list; a failed delete still closes the card', async () => {
    seed(task('a', '2024-05-12', { completed: true, completedAt: '2024-05-09T10:00:00.000Z' }));
    await openWindow();
    host.fake.fail('store.save');
    fireEvent.click(screen.getByText('All'));
    const check = within(item('Task a')).getByRole('checkbox') as HTMLInputElement;
    fireEvent.click(check);
    await flush();
    expect(status()).toBe('Could not save that change.');
    expect(logged('[tasks] write failed:')).toBe(true);
    expect(check.checked).toBe(true);
    expect(item('Task a').className).toBe('task task--completed');

    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Delete'));
    fireEvent.click(within(dialog('Task detail')).getByText('Confirm delete'));
    expect(dialog('Task detail')).toBeTruthy();
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Task a')).toBeTruthy();
  });
});

describe('adding', () => {
  const titleField = () => screen.getByPlaceholderText('What needs doing?') as HTMLInputElement;
  const endField = () => screen.getByLabelText('End date') as HTMLInputElement;

  it.each([
    [254, '254/255', 'tasks__counter'],
    [255, '255/255', 'tasks__counter tasks__counter--full'],
  ])('counts %i code units', async (length, text, className) => {
    await openWindow();
    expect(titleField().maxLength).toBe(255);
    fireEvent.input(titleField(), { target: { value: 'x'.repeat(length) } });
    expect(screen.getByText(text).className).toBe(className);
  });

  it('needs a title, then adds and keeps the end date', async () => {
    await openWindow();
    fireEvent.input(titleField(), { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Add'));
    await flush();
    expect(status()).toBe('A task needs a title.');
    expect(host.fake.callsOf('store.save')).toHaveLength(0);

    fireEvent.input(endField(), { target: { value: '2024-05-20' } });
    fireEvent.input(titleField(), { target: { value: 'Pay  the   rent' } });
    fireEvent.submit(titleField().form!);
    await flush();
    expect(stored()).toMatchObject([{ title: 'Pay the rent', endDate: '2024-05-20' }]);
    expect(status()).toBe('Task added.');
    expect(titleField().value).toBe('');
    expect(endField().value).toBe('2024-05-20');
  });

  it('stores an emptied end date as today', async () => {
    await openWindow();
    fireEvent.input(endField(), { target: { value: '' } });
    fireEvent.input(titleField(), { target: { value: 'Call' } });
    fireEvent.click(screen.getByText('Add'));
    await flush();
    expect(stored()).toMatchObject([{ title: 'Call', endDate: TODAY }]);
  });

  it('says a failed add was not saved, keeps the title, and a retry stores the task once', async () => {
    await openWindow();
    host.fake.fail('store.save');
    fireEvent.input(titleField(), { target: { value: 'Call' } });
    fireEvent.click(screen.getByText('Add'));
    await flush();
    expect(titleField().value).toBe('Call');
    expect(status()).toBe('Could not save that change.');
    expect(logged('[tasks] write failed:')).toBe(true);

    host.fake.clearFailure('store.save');
    fireEvent.click(screen.getByText('Add'));
    await flush();
    expect(stored().map((t) => t.title)).toEqual(['Call']);
    expect(status()).toBe('Task added.');
  });

  it.each([
    ['that held the old day moves to the new one', TODAY, '2024-05-11'],
    ['the user chose stays', '2024-05-20', '2024-05-20'],
    ['that was emptied stays empty', '', ''],
  ])('over midnight, an end date %s', async (_name, entry, expected) => {
    seed(task('a', TODAY));
    await openWindow();
    fireEvent.input(endField(), { target: { value: entry } });
    expect(item('Task a').className).toBe('task task--today');
    vi.setSystemTime(new Date(2024, 4, 10, 23, 59, 30));
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    expect(endField().value).toBe(expected);
    expect(item('Task a').className).toBe('task task--overdue');
    expect(screen.getByText('1 pending · 1 overdue · 0 due today')).toBeTruthy();
  });
});

it('closes its own window', async () => {
  await openWindow();
  fireEvent.click(screen.getByText('Close'));
  await flush();
  expect(host.fake.callsOf('window.close')).toEqual([{ label: 'tasks' }]);
});
