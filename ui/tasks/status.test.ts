import { afterEach, describe, expect, it, vi } from 'vitest';
import { bellAlertState, BellAlert, classifyTask, summarizeTasks, TaskStatus, type TaskSummary } from './status';

const DAY = '2024-06-15';
const open = (endDate: string) => ({ endDate, completed: false });
const done = (endDate: string) => ({ endDate, completed: true });

afterEach(() => {
  vi.useRealTimers();
});

describe('classifyTask', () => {
  it.each([
    [open('2024-06-14'), DAY, TaskStatus.OVERDUE],
    [open('2023-12-31'), DAY, TaskStatus.OVERDUE],
    [open(DAY), DAY, TaskStatus.TODAY],
    [open('2024-06-16'), DAY, TaskStatus.UPCOMING],
    [done('2001-01-01'), DAY, TaskStatus.COMPLETED],
    [done('2099-01-01'), DAY, TaskStatus.COMPLETED],
    // The next day turns today's task overdue and tomorrow's into today's.
    [open(DAY), '2024-06-16', TaskStatus.OVERDUE],
    [open('2024-06-16'), '2024-06-16', TaskStatus.TODAY],
  ])('%j on %s is %s', (task, day, status) => {
    expect(classifyTask(task, day)).toBe(status);
  });

  it('judges against the local today when no day is given', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 5, 15, 23, 59));
    expect(classifyTask(open(DAY))).toBe(TaskStatus.TODAY);
    expect(bellAlertState([open(DAY)])).toBe(BellAlert.DUE);
  });
});

describe('summarizeTasks and bellAlertState', () => {
  it.each<[string, { endDate: string; completed: boolean }[], TaskSummary, BellAlert]>([
    ['empty list', [], { overdue: 0, today: 0, upcoming: 0 }, BellAlert.NONE],
    ['completed only', [done('2024-06-01'), done(DAY)], { overdue: 0, today: 0, upcoming: 0 }, BellAlert.NONE],
    ['upcoming only', [open('2024-06-16'), open('2025-01-01')], { overdue: 0, today: 0, upcoming: 2 }, BellAlert.NONE],
    ['due today', [open(DAY), open('2024-06-20')], { overdue: 0, today: 1, upcoming: 1 }, BellAlert.DUE],
    [
      'one overdue beside five due today',
      [open(DAY), open(DAY), open('2024-06-14'), open(DAY), open(DAY), open(DAY)],
      { overdue: 1, today: 5, upcoming: 0 },
      BellAlert.OVERDUE,
    ],
    ['a long-past completed task is not overdue', [done('2020-01-01'), open(DAY)], { overdue: 0, today: 1, upcoming: 0 }, BellAlert.DUE],
    ['the same task reopened counts again', [open('2020-01-01')], { overdue: 1, today: 0, upcoming: 0 }, BellAlert.OVERDUE],
  ])('%s', (_name, tasks, summary, alert) => {
    expect(summarizeTasks(tasks, DAY)).toEqual(summary);
    expect(bellAlertState(tasks, DAY)).toBe(alert);
  });

  it('keeps the texts the style classes are built from', () => {
    expect(Object.values(TaskStatus)).toEqual(['overdue', 'today', 'upcoming', 'completed']);
    expect(Object.values(BellAlert)).toEqual(['overdue', 'due', 'none']);
  });
});
