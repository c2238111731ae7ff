// @vitest-environment happy-dom
import { fireEvent, render, screen, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../settings';
import type { Task } from './record';
import { flush, task as baseTask, tasksHostAround } from './testing';
import { TasksWindow } from './TasksWindow';

// 2024-05-10 is BS 2081-01-28.
const NOW = new Date(2024, 4, 10, 10, 0);
const TODAY = '2024-05-10';
const host = tasksHostAround(NOW);
const stored = () => host.stored();
const task = (id: string, endDate: string, fields: Partial<Task> = {}): Task =>
  baseTask(id, endDate, { createdAt: new Date(2024, 4, 1, 9, 30).toISOString(), ...fields });

async function openWindow(tasks: Task[] = [], nepali = false) {
  host.fake.files.set('settings.json', { settings: { ...DEFAULT_SETTINGS, nepaliDisplay: nepali } });
  host.fake.files.set('tasks.json', { tasks });
  render(<TasksWindow />);
  await flush();
  await flush();
}
const dialog = (name: string) => screen.getByRole('dialog', { name });
const form = () => document.querySelector('.tasks__form') as HTMLFormElement;
const field = (selector: string, within: ParentNode = form()) => within.querySelector(selector) as HTMLInputElement;
const saves = () => host.fake.callsOf('store.save').length;
const broadcasts = () => host.fake.callsOf('event.emit').filter((call) => (call as { event?: string }).event === 'tasks-changed');

describe('editing from the card', () => {
  it('changes title, date and repeat as one change on the store and one broadcast', async () => {
    await openWindow([task('a', '2024-05-12')]);
    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Edit'));
    const edit = screen.getByRole('form', { name: 'Edit task' });
    fireEvent.input(within(edit).getByLabelText('Task'), { target: { value: '  Pay   rent ' } });
    fireEvent.input(field('.tasks__input--bs', edit), { target: { value: '2081-02-32' } });
    fireEvent.change(within(edit).getByLabelText('Repeats'), { target: { value: 'monthly' } });
    const before = [saves(), broadcasts().length];
    fireEvent.submit(edit);
    await flush();
    await flush();
    expect([saves() - before[0], broadcasts().length - before[1]]).toEqual([1, 1]);
    expect(stored()).toMatchObject([{ id: 'a', title: 'Pay rent', endDate: '2024-06-14', repeat: 'monthly', anchor: '2024-06-14' }]);
    expect(screen.getByRole('status').textContent).toBe('Task saved.');
    expect(within(dialog('Task detail')).getByText('Pay rent')).toBeTruthy();
  });

  it.each([
    ['a blank title', { title: ' ' }, 'A task needs a title.'],
    ['a BS date past its month', { bs: '2081-01-32' }, 'Baisakh 2081 has 31 days.'],
    ['a BS series outside the table', { ad: '2095-01-01', repeat: 'yearly' }, 'A task that repeats by the BS calendar needs a date from BS 2000 to 2090.'],
  ])('refuses %s with the add form’s message and writes nothing', async (_name, change, message) => {
    await openWindow([task('a', '2024-05-12')]);
    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Edit'));
    const edit = screen.getByRole('form', { name: 'Edit task' });
    if ('title' in change) fireEvent.input(within(edit).getByLabelText('Task'), { target: { value: change.title } });
    if ('bs' in change) fireEvent.input(field('.tasks__input--bs', edit), { target: { value: change.bs } });
    if ('ad' in change) fireEvent.input(field('.tasks__input--ad', edit), { target: { value: change.ad } });
    if ('repeat' in change) fireEvent.change(within(edit).getByLabelText('Repeats'), { target: { value: change.repeat } });
    const before = saves();
    fireEvent.submit(edit);
    await flush();
    expect(saves()).toBe(before);
    expect(within(edit).getAllByRole('alert').map((alert) => alert.textContent)).toContain(message);
  });

  it('keeps a series’ anchor and history when only its title changes; "does not repeat" drops the series', async () => {
    const series = task('s', '2025-06-14', {
      repeat: 'yearly',
      anchor: '2024-06-14',
      completions: [{ occurrence: '2024-06-14', completedAt: '2024-06-14T09:00:00.000Z' }],
    });
    await openWindow([series]);
    fireEvent.click(screen.getByText('Task s'));
    fireEvent.click(within(dialog('Task detail')).getByText('Edit'));
    let edit = screen.getByRole('form', { name: 'Edit task' });
    fireEvent.input(within(edit).getByLabelText('Task'), { target: { value: 'Birthday' } });
    fireEvent.submit(edit);
    await flush();
    await flush();
    expect(stored()[0]).toMatchObject({ title: 'Birthday', repeat: 'yearly', anchor: '2024-06-14', completions: series.completions });

    fireEvent.click(within(dialog('Task detail')).getByText('Edit'));
    edit = screen.getByRole('form', { name: 'Edit task' });
    fireEvent.change(within(edit).getByLabelText('Repeats'), { target: { value: 'none' } });
    fireEvent.submit(edit);
    await flush();
    await flush();
    expect(Object.keys(stored()[0])).not.toContain('repeat');
  });

  it('leaves the edit with Escape and keeps the card', async () => {
    await openWindow([task('a', '2024-05-12')]);
    fireEvent.click(screen.getByText('Task a'));
    fireEvent.click(within(dialog('Task detail')).getByText('Edit'));
    fireEvent.keyDown(within(dialog('Task detail')).getByLabelText('Task'), { key: 'Escape' });
    expect(screen.queryByRole('form', { name: 'Edit task' })).toBeNull();
    expect(dialog('Task detail')).toBeTruthy();
  });
});

describe('the add form', () => {
  it('lets the AD field wait while the last number of a BS date is still being typed', async () => {
    await openWindow();
    const bs = field('.tasks__input--bs');
    fireEvent.input(bs, { target: { value: '2081-02-3' } });
    expect(field('.tasks__input--ad').value).toBe(TODAY);
    fireEvent.input(bs, { target: { value: '2081-02-32' } });
    expect(field('.tasks__input--ad').value).toBe('2024-06-14');
  });

  it('keeps a BS date typed in Devanagari in English mode', async () => {
    await openWindow();
    const bs = field('.tasks__input--bs');
    fireEvent.input(bs, { target: { value: '२०८१-२-३२' } });
    fireEvent.blur(bs);
    expect(bs.value).toBe('२०८१-०२-३२');
    expect(field('.tasks__input--ad').value).toBe('2024-06-14');
  });

  it('starts the next task without the repeat chosen for the last', async () => {
    await openWindow();
    const repeat = form().querySelector('select') as HTMLSelectElement;
    fireEvent.change(repeat, { target: { value: 'weekly' } });
    fireEvent.input(screen.getByLabelText('Task'), { target: { value: 'Water plants' } });
    fireEvent.submit(form());
    await flush();
    await flush();
    expect(stored()).toMatchObject([{ repeat: 'weekly' }]);
    expect(repeat.value).toBe('none');
  });

  it('names the title field by its label, not its placeholder', async () => {
    await openWindow();
    expect(screen.getByRole('textbox', { name: 'Task' }).getAttribute('placeholder')).toBe('What needs doing?');
  });
});

describe('the delete question', () => {
  it('has Cancel, holds the rest of the card inert and gives the focus back to Delete', async () => {
    await openWindow([task('s', '2024-05-12', { repeat: 'weekly', anchor: '2024-05-12', completions: [] })]);
    fireEvent.click(screen.getByText('Task s'));
    const card = dialog('Task detail');
    fireEvent.click(within(card).getByText('Delete'));
    expect(card.querySelector('.modal__body')?.hasAttribute('inert')).toBe(true);
    const cancel = within(card).getByText('Cancel');
    expect(document.activeElement).toBe(cancel);
    fireEvent.click(cancel);
    expect(card.querySelector('.modal__body')?.hasAttribute('inert')).toBe(false);
    expect(document.activeElement).toBe(within(card).getByText('Delete'));
    expect(saves()).toBe(0);
  });
});

describe('in Nepali', () => {
  it('writes rows, chips and the subtitle in Nepali words and digits, and marks the page ne', async () => {
    await openWindow([task('a', '2024-05-07')], true);
    const row = screen.getByText('Task a').closest('li') as HTMLElement;
    expect(within(row).getByText('बैशाख २५, २०८१')).toBeTruthy();
    expect(row.textContent).toContain('म्याद नाघेको');
    expect(row.textContent).toContain('७ मे २०२४');
    expect(screen.getByText('१ बाँकी · १ म्याद नाघेका · ० आज सकिनुपर्ने')).toBeTruthy();
    expect(document.documentElement.lang).toBe('ne');
  });
});
