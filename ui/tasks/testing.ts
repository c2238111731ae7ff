// For the tasks tests: a stored task to start from, a fake host set up around
// each test, and a wait that lets a change be painted and then written.
import { act, cleanup } from '@testing-library/preact';
import { afterEach, beforeEach, vi } from 'vitest';
import type { MockInstance } from 'vitest';
import { setHostBridge } from '../shell';
import { FakeHost } from '../shell/testing';
import type { Task } from './record';

/** A stored task due on `endDate`, open, titled "Task <id>"; `fields` override. */
export const task = (id: string, endDate: string, fields: Partial<Task> = {}): Task => ({
  id,
  title: `Task ${id}`,
  endDate,
  completed: false,
  completedAt: null,
  createdAt: '2024-05-01T09:00:00.000Z',
  transferCount: 0,
  ...fields,
});

// A change is stored after the window has painted it: a macrotask lets the
// change be shown, then a frame and the task after it let the write through.
export const flush = () =>
  act(async () => {
    await new Promise<void>((resolve) => setTimeout(resolve, 0));
    await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  });

export interface TasksHost {
  readonly fake: FakeHost;
  readonly consoleError: MockInstance<typeof console.error>;
  stored(): Task[];
}

/**
 * Registers, for the enclosing suite, a fresh fake host for the tasks window
 * before each test (the clock set to `now`, errors kept off the console) and
 * its teardown after it.
 */
export function tasksHostAround(now: Date): TasksHost {
  let fake: FakeHost | undefined;
  let consoleError: MockInstance<typeof console.error> | undefined;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
    vi.setSystemTime(now);
    fake = new FakeHost();
    setHostBridge(fake.bridge('tasks'));
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(async () => {
    cleanup();
    await flush();
    setHostBridge(undefined);
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
  return {
    get fake() {
      if (!fake) throw new Error('the tasks host exists only inside a test');
      return fake;
    },
    get consoleError() {
      if (!consoleError) throw new Error('the tasks host exists only inside a test');
      return consoleError;
    },
    stored() {
      return (this.fake.files.get('tasks.json')?.tasks ?? []) as Task[];
    },
  };
}
