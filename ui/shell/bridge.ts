// Page side of the host bridge. The host injects `window.__VELMORANE__` into
// every page at document start; everything in this folder goes through it.
//
// Protocol (see README, "How a page's call reaches the host"):
//   invoke(op, args) -> Promise<unknown>; op is "area.operation" for shell and
//   facility operations ("window.set_position", "store.get") and the bare name
//   for the native commands ("hide_to_tray"). The promise settles once.
//   The host delivers events by calling the bridge's __deliver(event, payload)
//   in each target page, which hands them to the sink given to onEvent;
//   `label` is the label of the window the page lives in.

export interface HostBridge {
  readonly label: string;
  invoke(op: string, args: Record<string, unknown>): Promise<unknown>;
  /** Registers the page's event sink; the host calls it for every event. */
  onEvent(sink: (event: string, payload: unknown) => void): void;
}

declare global {
  interface Window {
    __VELMORANE__?: HostBridge;
  }
}

let override: HostBridge | undefined;

/** Tests put a fake host in place of the injected one. */
export function setHostBridge(bridge: HostBridge | undefined): void {
  override = bridge;
  sinkInstalledOn = undefined;
}

export function hostBridge(): HostBridge {
  const bridge = override ?? (typeof window !== 'undefined' ? window.__VELMORANE__ : undefined);
  if (!bridge) throw new Error('host bridge unavailable');
  return bridge;
}

/** Calls a named host operation; settles once with its value or an error. */
export function invoke<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return hostBridge().invoke(op, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

type Handler = (payload: unknown) => void;
const listeners = new Map<string, Set<Handler>>();
let sinkInstalledOn: HostBridge | undefined;

function ensureSink(): void {
  const bridge = hostBridge();
  if (sinkInstalledOn === bridge) return;
  bridge.onEvent((event, payload) => {
    for (const handler of [...(listeners.get(event) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`[events] handler for ${event} failed:`, error);
      }
    }
  });
  sinkInstalledOn = bridge;
}

export type UnlistenFn = () => void;

/** Listens for a broadcast event; the returned function ends the listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  ensureSink();
  await invoke('event.listen', { event });
  const wrapped: Handler = (payload) => handler(payload as T);
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  set.add(wrapped);
  return () => {
    const current = listeners.get(event);
    if (!current?.delete(wrapped)) return;
    if (current.size === 0) {
      listeners.delete(event);
      invoke('event.unlisten', { event }).catch(() => undefined);
    }
  };
}

/** Sends an event to every window, this one included. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('event.emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with the given label only. */
export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>('event.emit_to', { label, event, payload: payload ?? null });
}
