import { emit, hostBridge, listen, openStoreOnce, takeStoreNotice, type HostBridge, type Store } from '../shell';
import { addDays, isValidDayKey, todayDayKey } from './daykey';
import {
  cleanTitle,
  newTaskId,
  normalizeTask,
  normalizeTaskList,
  storedTask,
  taskListNeedsIds,
  TASKS_AUTO_SAVE_MS,
  TASKS_CHANGED_EVENT,
  TASKS_FILE,
  TASKS_KEY,
  type Task,
} from './record';
import { completeOccurrence, skipOccurrence, type Repeat } from './repeat';
import { applyChange, normalizeChange, type TaskChange } from './taskBook';

export function openTaskStore(): Promise<Store> {
  return openStoreOnce(TASKS_FILE, { autoSave: TASKS_AUTO_SAVE_MS });
}

async function readStored(): Promise<Task[]> {
  const store = await openTaskStore();
  const stored = await store.get(TASKS_KEY);
  const tasks = normalizeTaskList(stored);
  if (taskListNeedsIds(stored)) {
    // New ids are stored at once, so the next read (and a change) finds them.
    try {
      await store.set(TASKS_KEY, tasks.map(storedTask));
      await store.save();
    } catch (error) {
      console.error('[tasks] could not store the new task ids:', error);
    }
  }
  return tasks;
}

/** The stored list, normalised; an empty list (logged) when the store cannot be read. */
export async function readTasks(): Promise<Task[]> {
  try {
    return await readStored();
  } catch (error) {
    console.error('[tasks] read failed, using an empty list:', error);
    return [];
  }
}

/** What the user is to be told about tasks.json, once; undefined when nothing. */
export function takeTasksNotice(): Promise<string | undefined> {
  return takeStoreNotice(openTaskStore, 'tasks');
}

/**
 * What "tasks-changed" carries: the change, the length of the list after it
 * (a receiver whose list comes out at another length reads the file again)
 * and which page wrote it.
 */
export interface TasksChangedPayload extends TaskChange {
  length: number;
  writer: string;
}

// One page's copy of the list: what the host holds as far as the page knows
// (`stored`), and what it shows (`shown`: stored with the page's own changes
// not yet written applied). A window shows its own change at once; the write
// follows in order behind it, and the other windows get the change alone.
interface Book {
  writer: string;
  stored: Task[] | undefined;
  shown: Task[] | undefined;
  /** Changes shown but not yet stored, oldest first. */
  pending: TaskChange[];
  watchers: Set<(tasks: Task[]) => void>;
  queue: Promise<unknown>;
  reading: Promise<Task[]> | undefined;
  unlisten: (() => void) | undefined;
  listening: Promise<void> | undefined;
}

// Keyed by the bridge, which stands for the page (tests swap in fresh ones).
const books = new WeakMap<HostBridge, Book>();

function bookOf(bridge: HostBridge): Book {
  let book = books.get(bridge);
  if (!book) {
    book = {
      writer: newTaskId(),
      stored: undefined,
      shown: undefined,
      pending: [],
      watchers: new Set(),
      queue: Promise.resolve(),
      reading: undefined,
      unlisten: undefined,
      listening: undefined,
    };
    books.set(bridge, book);
  }
  return book;
}

function show(book: Book): void {
  if (!book.stored) return;
  book.shown = book.pending.reduce(applyChange, book.stored);
  const tasks = book.shown;
  for (const watcher of [...book.watchers]) watcher(tasks);
}

/** The stored list, read once and then followed. */
function stored(book: Book): Promise<Task[]> {
  if (book.stored) return Promise.resolve(book.stored);
  book.reading ??= readStored().finally(() => {
    book.reading = undefined;
  });
  return book.reading.then((tasks) => {
    // A broadcast may have brought a newer list meanwhile.
    book.stored ??= tasks;
    return book.stored;
  });
}

function reread(book: Book): void {
  book.stored = undefined;
  stored(book).then(
    () => show(book),
    (error: unknown) => console.error('[tasks] read failed:', error),
  );
}

function received(book: Book, payload: unknown): void {
  // Any page may send this event: what it carries is taken as a read would take it.
  if (Array.isArray(payload)) {
    book.stored = normalizeTaskList(payload);
    show(book);
    return;
  }
  if (typeof payload !== 'object' || payload === null) return;
  const { writer, length } = payload as { writer?: unknown; length?: unknown };
  // This page's own changes are shown already.
  if (writer === book.writer) return;
  const change = normalizeChange(payload);
  if (!change) return;
  // Before the first read answers, that read brings the change.
  if (!book.stored) return;
  const next = applyChange(book.stored, change);
  if (next.length !== length) {
    reread(book);
    return;
  }
  book.stored = next;
  show(book);
}

function startListening(book: Book): Promise<void> {
  book.listening ??= listen<unknown>(TASKS_CHANGED_EVENT, (payload) => received(book, payload)).then(
    (stop) => {
      if (book.watchers.size === 0) {
        stop();
        book.listening = undefined;
      } else {
        book.unlisten = stop;
      }
    },
    (error: unknown) => {
      book.listening = undefined;
      console.error('[tasks] subscribe failed:', error);
    },
  );
  return book.listening;
}

/**
 * Follows the page's list: `onTasks` gets it once it is read and after every
 * change, the page's own at once, other windows' as their broadcast arrives.
 * Listens before reading, so a change made while the read is under way is
 * not missed. The returned function stops it.
 */
export function watchStoredTasks(onTasks: (tasks: Task[]) => void): () => void {
  let bridge: HostBridge;
  try {
    bridge = hostBridge();
  } catch (error) {
    console.error('[tasks] subscribe failed:', error);
    onTasks([]);
    return () => undefined;
  }
  const book = bookOf(bridge);
  let released = false;
  let told = false;
  const watcher = (tasks: Task[]) => {
    if (released) return;
    told = true;
    onTasks(tasks);
  };
  book.watchers.add(watcher);
  void (async () => {
    await startListening(book);
    if (released) return;
    try {
      await stored(book);
    } catch (error) {
      console.error('[tasks] read failed, using an empty list:', error);
      book.stored ??= [];
    }
    if (released || told) return;
    book.shown ??= book.pending.reduce(applyChange, book.stored ?? []);
    watcher(book.shown);
  })();
  return () => {
    released = true;
    book.watchers.delete(watcher);
    if (book.watchers.size === 0 && book.unlisten) {
      book.unlisten();
      book.unlisten = undefined;
      book.listening = undefined;
      // Changes from now on go by unseen: a later watcher reads again.
      book.stored = undefined;
      book.shown = undefined;
    }
  };
}

/**
 * Resolves once the page has painted what it shows now. A hidden page paints
 * nothing, and a page with no screen (tests) has no frames: both go on soon.
 */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame !== 'function') {
      setTimeout(resolve, 0);
      return;
    }
    const fallback = setTimeout(resolve, 100);
    // A frame's callbacks run before its paint; a task queued there runs after it.
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve();
      }, 0),
    );
  });
}

async function write(book: Book, change: TaskChange, shownFirst: boolean): Promise<Task[]> {
  let next: Task[];
  let merged = false;
  try {
    // Setting the whole list takes a long list's serialisation: the page shows
    // its change on screen first.
    if (shownFirst) await afterPaint();
    const store = await openTaskStore();
    next = applyChange(await stored(book), change);
    await store.set(TASKS_KEY, next.map(storedTask));
    const saved = await store.save();
    // Another copy's tasks were taken in: this page reads them, and the
    // length it sends makes every other window read them too.
    if (saved?.merged) {
      merged = true;
      next = normalizeTaskList(await store.get(TASKS_KEY));
    }
  } catch (error) {
    // The change is dropped and whatever the host holds now is shown again.
    book.pending.shift();
    reread(book);
    throw error;
  }
  book.stored = next;
  book.pending.shift();
  if (merged) show(book);
  // The tasks as stored, so a receiver keeps what this version does not read.
  const upsert = change.upsert.map(storedTask) as unknown as Task[];
  const payload: TasksChangedPayload = { ...change, upsert, length: next.length, writer: book.writer };
  await emit(TASKS_CHANGED_EVENT, payload);
  return next;
}

/**
 * The write path: `make` gives the change against the list as the page shows
 * it. The page shows the result at once (`onShown` is called then); the store
 * gets it behind every earlier change, saves it and broadcasts the change.
 * Resolves to the stored list; rejects with the first failure, after which
 * the page shows what the host holds again.
 */
export function changeTasksBy(
  make: (tasks: readonly Task[]) => TaskChange,
  onShown?: (tasks: Task[]) => void,
): Promise<Task[]> {
  let book: Book;
  try {
    book = bookOf(hostBridge());
  } catch (error) {
    return Promise.reject(error);
  }
  if (!book.unlisten) {
    // A page that does not follow the broadcasts cannot trust its copy: the
    // change is made against a fresh read, in its turn.
    const written = book.queue.then(async () => {
      book.stored = undefined;
      const made = normalized(make(await stored(book)));
      book.pending.push(made);
      onShown?.(applyChange(book.stored ?? [], made));
      return write(book, made, false);
    });
    book.queue = written.catch(() => undefined);
    return written;
  }
  const shown = book.shown
    ? Promise.resolve(book.shown)
    : stored(book).then(() => book.shown ?? book.pending.reduce(applyChange, book.stored ?? []));
  const change = shown.then((tasks) => {
    const made = normalized(make(tasks));
    book.pending.push(made);
    show(book);
    if (book.shown) onShown?.(book.shown);
    return made;
  });
  const written = book.queue.then(() => change).then((made) => write(book, made, true));
  book.queue = written.catch(() => undefined);
  return written;
}

/** Every task of the change as a read would take it; one that is no task any more goes. */
function normalized(change: TaskChange): TaskChange {
  const upsert: Task[] = [];
  const remove = [...change.remove];
  for (const task of change.upsert) {
    const valid = normalizeTask(task);
    if (valid) upsert.push(valid);
    else remove.push(task.id);
  }
  return { upsert, remove };
}

export type TaskTransform = (tasks: Task[]) => readonly Task[];

// Records hold plain values only.
function sameTask(a: Task | undefined, b: Task): boolean {
  if (!a) return false;
  const keys = Object.keys(b) as (keyof Task)[];
  return keys.length === Object.keys(a).length && keys.every((key) => a[key] === b[key]);
}

/** The change that takes `before` to `after`. */
function difference(before: readonly Task[], after: readonly Task[]): TaskChange {
  const old = new Map(before.map((task) => [task.id, task]));
  const kept = new Set(after.map((task) => task.id));
  return {
    upsert: after.filter((task) => !sameTask(old.get(task.id), task)),
    remove: before.filter((task) => !kept.has(task.id)).map((task) => task.id),
  };
}

/**
 * Applies `transform` to the whole list, normalises the result and writes it
 * as `changeTasksBy` does.
 */
export function changeTasks(transform: TaskTransform): Promise<Task[]> {
  return changeTasksBy((tasks) => difference(tasks, normalizeTaskList(transform([...tasks]))));
}

function changeOne(id: string, patch: (task: Task) => Task): Promise<Task[]> {
  return changeTasksBy((tasks) => {
    const task = tasks.find((t) => t.id === id);
    return { upsert: task ? [patch(task)] : [], remove: [] };
  });
}

/**
 * Adds a task; resolves to undefined without writing when the title is
 * blank. A repeating task's series starts on its end date. `onShown` is
 * called once the window shows it, before it is stored.
 */
export async function addTask(
  title: string,
  endDate: string,
  repeat: Repeat = 'none',
  onShown?: () => void,
): Promise<Task[] | undefined> {
  const cleaned = cleanTitle(title);
  if (cleaned === '') return undefined;
  const day = isValidDayKey(endDate) ? endDate : todayDayKey();
  const task = normalizeTask({
    title: cleaned,
    endDate: day,
    createdAt: new Date().toISOString(),
    ...(repeat === 'none' ? {} : { repeat, anchor: day }),
  }) as Task;
  return changeTasksBy(() => ({ upsert: [task], remove: [] }), onShown);
}

export function updateTask(id: string, patch: Partial<Task>): Promise<Task[]> {
  return changeOne(id, (task) => ({ ...task, ...patch, id }));
}

/** Completing a repeating task records its occurrence and moves it on (see completeOccurrence). */
export function setTaskCompleted(id: string, completed: boolean): Promise<Task[]> {
  if (!completed) return updateTask(id, { completed, completedAt: null });
  const at = new Date().toISOString();
  const today = todayDayKey();
  return changeOne(id, (task) => completeOccurrence(task, today, at));
}

/** One occurrence of a series gone: the task moves to the next, or goes when there is none. */
export function skipTaskOccurrence(id: string): Promise<Task[]> {
  return changeTasksBy((tasks) => {
    const task = tasks.find((t) => t.id === id);
    const next = task && skipOccurrence(task);
    return next ? { upsert: [next], remove: [] } : { upsert: [], remove: task ? [id] : [] };
  });
}

/** One day after the task's own end date, whatever today is. */
export function moveTaskToNextDay(id: string): Promise<Task[]> {
  return changeOne(id, (task) => ({ ...task, endDate: addDays(task.endDate, 1), transferCount: task.transferCount + 1 }));
}

export function deleteTask(id: string): Promise<Task[]> {
  return changeTasksBy(() => ({ upsert: [], remove: [id] }));
}
