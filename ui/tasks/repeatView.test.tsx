// @vitest-environment happy-dom
import { fireEvent, render, screen, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../settings';
import type { Task } from './record';
import { flush, tasksHostAround } from './testing';
import { TasksWindow } from './TasksWindow';

// 2024-05-10 is Baisakh 28, 2081; Jestha 2081 has 32 days, its last 2024-06-14.
const NOW = new Date(2024, 4, 10, 10, 0);
const TODAY = '2024-05-10';

const host = tasksHostAround(NOW);
const stored = () => host.stored();

async function openWindow(nepali = false) {
  host.fake.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, nepaliDisplay: nepali } });
  render(<TasksWindow />);
  await flush();
  await flush();
}
const titleField = () => document.querySelector('.tasks__form input[type="text"]') as HTMLInputElement;
const adField = () => document.querySelector('.tasks__form .tasks__input--ad') as HTMLInputElement;
const bsField = () => document.querySelector('.tasks__input--bs') as HTMLInputElement;
const repeatField = () => document.querySelector('.tasks__input--repeat') as HTMLSelectElement;
const status = () => screen.getByRole('status').textContent;
async function add(title: string) {
  fireEvent.input(titleField(), { target: { value: title } });
  fireEvent.submit(document.querySelector('.tasks__form') as HTMLFormElement);
  await flush();
  await flush();
}

describe('BS date entry', () => {
  it('starts on today in both fields and keeps them in step', async () => {
    await openWindow();
    expect([adField().value, bsField().value]).toEqual([TODAY, '2081-01-28']);
    fireEvent.input(adField(), { target: { value: '2024-06-14' } });
    expect(bsField().value).toBe('2081-02-32');
    fireEvent.input(bsField(), { target: { value: '2081-03-01' } });
    expect(adField().value).toBe('2024-06-15');
  });

  it.each([
    ['ASCII digits', '2081-02-32', false, 'Task added.'],
    ['Nepali digits', '२०८१-०२-३२', true, 'कार्य थपियो।'],
  ])('adds a task typed in %s on the right AD day', async (_name, text, nepali, added) => {
    await openWindow(nepali);
    fireEvent.input(bsField(), { target: { value: text } });
    await add('Birthday');
    expect(stored().map((t) => [t.title, t.endDate])).toEqual([['Birthday', '2024-06-14']]);
    expect(status()).toBe(added);
  });

  it('says why a BS date cannot be held and adds nothing', async () => {
    await openWindow();
    fireEvent.input(bsField(), { target: { value: '2081-01-32' } });
    expect(screen.getByRole('alert').textContent).toBe('Baisakh 2081 has 31 days.');
    expect(adField().value).toBe(TODAY);
    await add('Birthday');
    expect(stored()).toEqual([]);
    expect(status()).toBe('Baisakh 2081 has 31 days.');
  });

  it('picks a day on the BS month grid, in the display language', async () => {
    await openWindow(true);
    fireEvent.click(screen.getByRole('button', { name: 'वि.सं. पात्रोमा छान्नुहोस्' }));
    const picker = screen.getByRole('dialog', { name: 'वि.सं. मिति छान्नुहोस्' });
    expect(within(picker).getByTitle('यो महिनामा जानुहोस्').textContent).toBe('बैशाख २०८१');
    fireEvent.click(within(picker).getByRole('button', { name: 'अर्को महिना' }));
    fireEvent.click(within(picker).getByText('३२'));
    expect(screen.queryByRole('dialog', { name: 'वि.सं. मिति छान्नुहोस्' })).toBeNull();
    expect([adField().value, bsField().value]).toEqual(['२०२४-०६-१४', '२०८१-०२-३२']);
    await add('Birthday');
    expect(stored()[0]?.endDate).toBe('2024-06-14');
  });
});

describe('repeating tasks in the window', () => {
  it('adds a yearly task anchored on its end date', async () => {
    await openWindow();
    fireEvent.input(bsField(), { target: { value: '2081-02-32' } });
    fireEvent.change(repeatField(), { target: { value: 'yearly' } });
    await add('Birthday');
    expect(stored()[0]).toMatchObject({ endDate: '2024-06-14', repeat: 'yearly', anchor: '2024-06-14', completions: [] });
    expect(screen.getByTitle('Every year on Jestha 32 (BS)').textContent).toBe('↻ Yearly');
  });

  it('refuses a BS series on a day outside the BS table', async () => {
    await openWindow();
    fireEvent.input(adField(), { target: { value: '2040-01-01' } });
    fireEvent.change(repeatField(), { target: { value: 'monthly' } });
    await add('Rent');
    expect(stored()).toEqual([]);
    expect(status()).toBe('A task that repeats by the BS calendar needs a date from BS 2000 to 2090.');
  });

  const series: Task = {
    id: 's',
    title: 'Birthday',
    endDate: '2024-06-14',
    completed: false,
    completedAt: null,
    createdAt: '2024-05-01T08:00:00.000Z',
    transferCount: 0,
    repeat: 'yearly',
    anchor: '2024-06-14',
    completions: [],
  };

  // 2034-04-10 is in Chaitra 2090, the last BS year the table holds.
  const lastInTable: Task = { ...series, endDate: '2034-04-10', anchor: '2034-04-10' };
  it.each([
    ['Delete this one', series, [{ ...series, endDate: '2025-06-14' }], 'This occurrence deleted; the series goes on.'],
    ['Delete the series', series, [], 'Task deleted.'],
    ['Delete this one', lastInTable, [], 'That was the last occurrence the calendar holds, so the series was deleted.'],
  ])('asks on delete whether the series goes: %s', async (button, start, after, message) => {
    host.fake.files.set('tasks.json', { tasks: [start] });
    await openWindow();
    fireEvent.click(screen.getByText('Birthday'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.getByText('This task repeats. Delete only this occurrence, or the whole series?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: button }));
    await flush();
    await flush();
    expect(stored()).toEqual(after);
    expect(status()).toBe(message);
  });

  it('completes an occurrence: the confirmation names the next, the task moves there', async () => {
    host.fake.files.set('tasks.json', { tasks: [series] });
    await openWindow();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mark “Birthday” complete' }));
    const card = screen.getByRole('dialog', { name: 'Mark this task complete?' });
    expect(within(card).getByText('Next').nextElementSibling?.textContent).toBe('Sat, 14 Jun 2025 · Jestha 31, 2082 BS');
    fireEvent.click(within(card).getByRole('button', { name: 'Complete' }));
    await flush();
    await flush();
    expect(stored()[0]).toMatchObject({ endDate: '2025-06-14', completed: false, completions: [{ occurrence: '2024-06-14' }] });
  });
});
