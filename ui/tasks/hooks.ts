import { useEffect, useState } from 'preact/hooks';
import type { DayKey } from './daykey';
import { todayDayKey } from './daykey';
import { subscribeTasks, subscribeTodayKey, type TaskListState } from './live';

const LOADING: TaskListState = { tasks: [], isLoading: true };

/** The live task list of a view: loads on mount, follows broadcasts, stops on unmount. */
export function watchTasks(): TaskListState {
  const [state, setState] = useState<TaskListState>(LOADING);
  useEffect(() => subscribeTasks(setState), []);
  return state;
}

/**
 * Today's key for a view, changing at most a minute after local midnight, and
 * at once when the host reports a clock change.
 */
export function watchTodayKey(): DayKey {
  const [key, setKey] = useState<DayKey>(todayDayKey);
  useEffect(() => subscribeTodayKey(setKey, key), []);
  return key;
}
