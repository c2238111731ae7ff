import { useEffect, useState } from 'preact/hooks';
import type { DayKey } from './daykey';
import { todayDayKey } from './daykey';
import { subscribeTasks, subscribeTodayKey, type TaskListState } from './live';

const LOADING: TaskListState = { tasks: [], isLoading: true };

// Written under hook names so the hooks rules check them; views call them
// watchTasks and watchTodayKey.

/** The live task list of a view: loads on mount, follows broadcasts, stops on unmount. */
function useTaskList(): TaskListState {
  const [state, setState] = useState<TaskListState>(LOADING);
  useEffect(() => subscribeTasks(setState), []);
  return state;
}

/**
 * Today's key for a view, changing at most a minute after local midnight, and
 * at once when the host reports a clock change.
 */
function useTodayKey(): DayKey {
  const [key, setKey] = useState<DayKey>(todayDayKey);
  useEffect(() => subscribeTodayKey(setKey, key), [key]);
  return key;
}

export const watchTasks = useTaskList;
export const watchTodayKey = useTodayKey;
