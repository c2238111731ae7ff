import { listen, onClockChanged, type UnlistenFn } from '../shell';
import { todayDayKey, type DayKey } from './daykey';
import { normalizeTaskList, TASKS_CHANGED_EVENT, type Task } from './record';
import { readTasks } from './store';

export interface TaskListState {
  tasks: Task[];
  isLoading: boolean;
}

export const TODAY_CHECK_INTERVAL_MS = 60_000;

/**
 * Reads the list once and follows "tasks-changed" until the returned function
 * is called; `onChange` gets every new state, never after the release.
 */
export function subscribeTasks(onChange: (state: TaskListState) => void): () => void {
  let released = false;
  let unlisten: UnlistenFn | undefined;
  let broadcastSeen = false;

  void (async () => {
    // Listen before reading: a change broadcast while the read is under way
    // would otherwise be missed and the list would stay stale.
    try {
      const stop = await listen<unknown>(TASKS_CHANGED_EVENT, (payload) => {
        // Any page may send this event: its list is taken as a read would take it.
        if (released || !Array.isArray(payload)) return;
        broadcastSeen = true;
        onChange({ tasks: normalizeTaskList(payload), isLoading: false });
      });
      if (released) stop();
      else unlisten = stop;
    } catch (error) {
      console.error('[tasks] subscribe failed:', error);
    }
    if (released) return;
    const tasks = await readTasks();
    if (released || broadcastSeen) return;
    onChange({ tasks, isLoading: false });
  })();

  return () => {
    released = true;
    unlisten?.();
    unlisten = undefined;
  };
}

/**
 * Checks the local day every minute, and at once on the host's
 * "clock-changed", and reports it when it differs from the last one, so
 * dependants change only at a change of day.
 */
export function subscribeTodayKey(
  onChange: (key: DayKey) => void,
  initial: DayKey = todayDayKey(),
): () => void {
  let current = initial;
  const check = () => {
    const key = todayDayKey();
    if (key === current) return;
    current = key;
    onChange(key);
  };
  const timer = setInterval(check, TODAY_CHECK_INTERVAL_MS);
  const release = onClockChanged(check);
  return () => {
    release();
    clearInterval(timer);
  };
}
