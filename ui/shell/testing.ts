import type { HostBridge } from './bridge';

type Sink = (event: string, payload: unknown) => void;
type OpHandler = (args: Record<string, unknown>, label: string) => unknown;

/**
 * An in-memory stand-in for the host, for tests: stores, events between
 * windows, and a log of every call. `bridge(label)` gives one window's view of
 * it; several windows share one FakeHost as they share one process.
 */
export class FakeHost {
  readonly calls: { label: string; op: string; args: Record<string, unknown> }[] = [];
  readonly files = new Map<string, Record<string, unknown>>();
  readonly saves: { path: string; data: Record<string, unknown> }[] = [];
  readonly emitted: { event: string; payload: unknown; to?: string }[] = [];
  /** What the host tells about a file once (store.notice), by path. */
  readonly notices = new Map<string, string>();
  private readonly stores: { path: string; data: Record<string, unknown> }[] = [];
  private readonly sinks = new Map<string, Sink>();
  private readonly failures = new Map<string, unknown>();
  private readonly onceFailures = new Map<string, unknown>();
  private readonly handlers = new Map<string, OpHandler>();
  windows = new Set<string>(['main']);
  version = '1.0.1';

  /** The next (and every later) call of `op` rejects with `error`, until cleared. */
  fail(op: string, error: unknown = new Error(`${op} failed`)): void { this.failures.set(op, error); }
  clearFailure(op: string): void { this.failures.delete(op); this.onceFailures.delete(op); }
  /** Only the next call of `op` rejects with `error`; later calls behave normally. */
  failNext(op: string, error: unknown = new Error(`${op} failed`)): void { this.onceFailures.set(op, error); }
  /** Overrides or adds the answer of one operation. */
  on(op: string, handler: OpHandler): void { this.handlers.set(op, handler); }

  bridge(label = 'main'): HostBridge {
    return {
      label,
      invoke: (op, args) => this.invoke(label, op, args),
      onEvent: (sink) => { this.sinks.set(label, sink); },
    };
  }

  /** An event the host itself sends to every window ("clock-changed"). */
  hostEmit(event: string, payload: unknown = null): void { this.deliver(event, payload); }

  callsOf(op: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.op === op).map((c) => c.args);
  }

  private deliver(event: string, payload: unknown, to?: string): void {
    this.emitted.push(to === undefined ? { event, payload } : { event, payload, to });
    for (const [label, sink] of this.sinks) if (to === undefined || to === label) sink(event, payload);
  }

  private async invoke(label: string, op: string, rawArgs: Record<string, unknown>): Promise<unknown> {
    const args = JSON.parse(JSON.stringify(rawArgs ?? {})) as Record<string, unknown>;
    this.calls.push({ label, op, args });
    await Promise.resolve();
    const failure = this.failures.has(op) || this.onceFailures.has(op);
    if (failure && op === 'store.save') {
      // As the host does: a failed save takes the store back to its file.
      const s = this.stores[args.rid as number];
      if (s) s.data = structuredClone(this.files.get(s.path) ?? {});
    }
    if (this.failures.has(op)) throw this.failures.get(op);
    if (this.onceFailures.has(op)) {
      const error = this.onceFailures.get(op);
      this.onceFailures.delete(op);
      throw error;
    }
    const custom = this.handlers.get(op);
    if (custom) return custom(args, label);
    const store = () => {
      const s = this.stores[args.rid as number];
      if (!s) throw new Error('unknown store');
      return s;
    };
    switch (op) {
      case 'app.version': return this.version;
      case 'app.identifier': return 'com.velmorane.widget';
      case 'event.listen':
      case 'event.unlisten': return null;
      case 'event.emit': this.deliver(String(args.event), args.payload); return null;
      case 'event.emit_to': this.deliver(String(args.event), args.payload, String(args.label)); return null;
      case 'window.get_all_windows': return [...this.windows];
      case 'webview.create_webview_window': this.windows.add(String(args.label)); return null;
      case 'window.close': this.windows.delete(String(args.label)); return null;
      case 'store.load': {
        const path = String(args.path);
        let index = this.stores.findIndex((s) => s.path === path);
        if (index < 0) {
          const data = structuredClone(this.files.get(path) ?? {});
          index = this.stores.push({ path, data }) - 1;
        }
        return index;
      }
      case 'store.get': {
        const data = store().data;
        const key = String(args.key);
        return key in data ? [structuredClone(data[key]), true] : [null, false];
      }
      case 'store.set': store().data[String(args.key)] = structuredClone(args.value); return null;
      case 'store.has': return String(args.key) in store().data;
      case 'store.delete': return delete store().data[String(args.key)];
      case 'store.keys': return Object.keys(store().data);
      case 'store.notice': {
        const path = store().path;
        const notice = this.notices.get(path) ?? null;
        this.notices.delete(path);
        return notice;
      }
      case 'store.save': {
        const s = store();
        const data = structuredClone(s.data);
        this.files.set(s.path, data);
        this.saves.push({ path: s.path, data });
        return null;
      }
      case 'hide_to_tray':
      case 'quit_app':
      case 'tray.set_tooltip':
      case 'open_external':
      case 'autostart.enable':
      case 'autostart.disable':
        return null;
      case 'autostart.is_enabled': return false;
      // As a desktop without a notification service.
      case 'notification.show': return false;
      default:
        if (op.startsWith('window.')) {
          if (op === 'window.scale_factor') return 1;
          if (op === 'window.outer_position') return { x: 40, y: 40 };
          if (op === 'window.current_monitor') {
            return { name: 'fake', scaleFactor: 1, position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 },
              workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } } };
          }
          if (op === 'window.is_visible') return true;
          return null;
        }
        throw new Error(`unknown operation ${op}`);
    }
  }
}
