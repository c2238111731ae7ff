import { cleanTitle, type Task } from './record';
import type { Repeat } from './repeat';
import type { DayKey } from './daykey';
import { changeTasksBy } from './store';

/** What the edit card changes. */
export interface TaskFields {
  title: string;
  endDate: DayKey;
  repeat: Repeat;
}

/**
 * The task with its edited fields. A series keeps its anchor and history
 * while its repeat and end date stay; a new repeat or a new end date starts
 * the series on that date; "does not repeat" drops the series.
 */
export function editedTask(task: Task, fields: TaskFields): Task {
  const edited: Task = { ...task, title: cleanTitle(fields.title), endDate: fields.endDate };
  delete edited.repeat;
  delete edited.anchor;
  delete edited.completions;
  if (fields.repeat === 'none') return edited;
  const kept = task.repeat === fields.repeat && task.endDate === fields.endDate;
  return {
    ...edited,
    repeat: fields.repeat,
    anchor: kept && task.anchor ? task.anchor : fields.endDate,
    completions: task.completions ?? [],
  };
}

/** The edit as one change on the store, made against the task as it is then. */
export function saveTaskEdit(id: string, fields: TaskFields): Promise<Task[]> {
  return changeTasksBy((tasks) => {
    const task = tasks.find((one) => one.id === id);
    return { upsert: task ? [editedTask(task, fields)] : [], remove: [] };
  });
}
