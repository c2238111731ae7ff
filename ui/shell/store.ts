import { hostBridge, invoke, type HostBridge } from './bridge';

/**
 * A key-value store kept by the host in a JSON file of the per-user data
 * folder. One store per file for the whole process; every window opening the
 * same name shares it.
 */
export class Store {
  private constructor(private readonly rid: number) {}

  /** Opens (or joins) the store of `path`, relative to the data folder. */
  static async load(path: string, options: { autoSave?: number } = {}): Promise<Store> {
    const rid = await invoke<number>('store.load', { path, autoSave: options.autoSave ?? 100 });
    return new Store(rid);
  }

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`store.${op}`, { rid: this.rid, ...args });
  }

  /** The value, or undefined when the key is absent. */
  async get<T = unknown>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.call<[unknown, boolean]>('get', { key });
    return exists ? (value as T) : undefined;
  }
  set(key: string, value: unknown): Promise<void> { return this.call('set', { key, value }); }
  has(key: string): Promise<boolean> { return this.call('has', { key }); }
  delete(key: string): Promise<boolean> { return this.call('delete', { key }); }
  clear(): Promise<void> { return this.call('clear'); }
  reset(): Promise<void> { return this.call('reset'); }
  keys(): Promise<string[]> { return this.call('keys'); }
  values(): Promise<unknown[]> { return this.call('values'); }
  entries(): Promise<[string, unknown][]> { return this.call('entries'); }
  length(): Promise<number> { return this.call('length'); }
  reload(): Promise<void> { return this.call('reload'); }
  /**
   * Writes the file. `{ merged: true }` when another copy of the program had
   * written it meanwhile and its changes were taken in: the store then holds
   * more than this page set, and a page showing it reads it again.
   */
  save(): Promise<{ merged: true } | null> { return this.call('save'); }
  /**
   * What the user is to be told about the file (a damaged file kept aside, a
   * file that cannot be used), once per run: null afterwards and when all is well.
   */
  notice(): Promise<string | null> { return this.call('notice'); }
}

// One opening per window and file, kept even when it failed so that it is
// never retried. Keyed by the bridge, which stands for the window (tests swap
// in fresh ones).
const openings = new WeakMap<HostBridge, Map<string, Promise<Store>>>();

/**
 * The window's one opening of `path`: the first call opens the store, every
 * later call (also while that is in progress) gets the same promise.
 */
export function openStoreOnce(path: string, options: { autoSave?: number } = {}): Promise<Store> {
  let bridge: HostBridge;
  try {
    bridge = hostBridge();
  } catch (error) {
    return Promise.reject(error);
  }
  let byPath = openings.get(bridge);
  if (!byPath) openings.set(bridge, (byPath = new Map()));
  let opening = byPath.get(path);
  if (!opening) {
    opening = Store.load(path, options);
    byPath.set(path, opening);
  }
  return opening;
}

/**
 * The store's notice, taken once, for the window that reads the file; undefined
 * when there is none or the store cannot be reached (logged under `tag`).
 */
export async function takeStoreNotice(open: () => Promise<Store>, tag: string): Promise<string | undefined> {
  try {
    return (await (await open()).notice()) ?? undefined;
  } catch (error) {
    console.error(`[${tag}] notice lookup failed:`, error);
    return undefined;
  }
}
