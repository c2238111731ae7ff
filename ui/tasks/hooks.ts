import { useEffect, useState } from 'preact/hooks';
import { listen } from '../shell';
import type { DayKey } from './daykey';
import { todayDayKey } from './daykey';
import { subscribeTasks, subscribeTodayKey, type TaskListState } from './live';
import { TASKS_FILTER_EVENT, statusFilterOf, type StatusFilter } from './taskEntries';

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

/**
 * The status filter of the tasks window: the one its address names (opened
 * from a reminder), else Pending, and any one asked for later.
 */
function useStatusFilter(): [StatusFilter, (filter: StatusFilter) => void] {
  const [filter, setFilter] = useState<StatusFilter>(
    () => statusFilterOf(new URLSearchParams(globalThis.location?.search ?? '').get('filter')) ?? 'pending',
  );
  useEffect(() => {
    let open = true;
    let stop: (() => void) | undefined;
    listen<unknown>(TASKS_FILTER_EVENT, (payload) => {
      const asked = statusFilterOf(payload);
      if (open && asked) setFilter(asked);
    }).then(
      (unlisten) => {
        if (open) stop = unlisten;
        else unlisten();
      },
      (error: unknown) => console.error('[tasks] listening for a filter failed:', error),
    );
    return () => {
      open = false;
      stop?.();
    };
  }, []);
  return [filter, setFilter];
}

export const watchStatusFilter = useStatusFilter;
