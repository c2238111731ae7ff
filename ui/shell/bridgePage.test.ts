// The script the host injects into every page (src/lib/bridge_page.js), run
// in a sandbox with the post functions the backends supply and a fake of
// each web view's channel. Answers and events arrive as the host sends them:
// as script run in the page (settleScript, eventDeliveryScript in
// src/lib/bridge.cpp).
import { readFileSync } from 'node:fs';
import { createContext, runInContext } from 'node:vm';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { listen, setHostBridge, type HostBridge } from './bridge';

const source = (path: string) => readFileSync(new URL(`../../src/${path}`, import.meta.url), 'utf8');
const pageScript = source('lib/bridge_page.js');
const windowsPost = source('platform/windows/bridge_post.js');
const gtkPost = source('platform/linux/bridge_post.js');

interface PageBridge extends HostBridge {
  __settle(id: unknown, ok: boolean, payload: unknown): void;
  __deliver(event: string, payload: unknown): void;
}

interface Call {
  id: string;
  op: string;
  args: unknown;
}

class Page {
  /** What the page posted, as the host receives it. */
  readonly posted: unknown[] = [];
  /** The web view events the page listened for. */
  readonly listenedFor: string[] = [];
  private readonly context: Record<string, unknown>;

  constructor(
    readonly label: string,
    channel: 'webview2' | 'webkit' | 'none',
    private readonly postFunction: string = channel === 'webkit' ? `(${gtkPost})("velmorane")` : `(${windowsPost})()`,
  ) {
    const post = (message: unknown) => {
      this.posted.push(message);
    };
    const listenedFor = this.listenedFor;
    const sandbox: Record<string, unknown> = { console };
    sandbox.window = sandbox;
    if (channel === 'webview2') {
      sandbox.chrome = {
        webview: {
          postMessage: post,
          addEventListener: (type: string) => listenedFor.push(type),
          removeEventListener: () => undefined,
        },
      };
    } else if (channel === 'webkit') {
      sandbox.webkit = { messageHandlers: { velmorane: { postMessage: post } } };
    }
    this.context = createContext(sandbox);
    this.inject();
  }

  /** The document-start script, composed as bridgeScript() composes it. */
  inject(): void {
    runInContext(`(${pageScript})(${JSON.stringify(this.label)}, ${this.postFunction});\n`, this.context);
  }

  get bridge(): PageBridge {
    return this.context.__VELMORANE__ as PageBridge;
  }

  get calls(): Call[] {
    return this.posted.map((message) => JSON.parse(message as string) as Call);
  }

  settle(id: unknown, ok: boolean, payload: unknown): void {
    this.run(`__settle(${JSON.stringify(id)},${ok},${parsedInPage(payload)})`);
  }

  deliver(event: string, payload: unknown): void {
    this.run(`__deliver(${JSON.stringify(event)},${parsedInPage(payload)})`);
  }

  private run(call: string): void {
    runInContext(`window.__VELMORANE__&&window.__VELMORANE__.${call};`, this.context);
  }
}

const parsedInPage = (value: unknown) => `JSON.parse(${JSON.stringify(JSON.stringify(value))})`;

async function state(promise: Promise<unknown>): Promise<string> {
  const settled = promise.then(
    (value) => `resolved ${JSON.stringify(value)}`,
    (error: Error) => `rejected ${error.message}`,
  );
  return Promise.race([settled, new Promise<string>((resolve) => setTimeout(() => resolve('pending'), 0))]);
}

afterEach(() => {
  setHostBridge(undefined);
  vi.restoreAllMocks();
});

describe('the page side of the bridge on chrome.webview', () => {
  it('posts each call as JSON text with an id of this page and defaults args to {}', () => {
    const page = new Page('tasks', 'webview2');
    expect(page.bridge.label).toBe('tasks');
    void page.bridge.invoke('store.get', { path: 'tasks.json', key: 'items' });
    void page.bridge.invoke('app.version', undefined as unknown as Record<string, unknown>);

    expect(page.posted.every((message) => typeof message === 'string')).toBe(true);
    const [first, second] = page.calls;
    expect(first).toMatchObject({ op: 'store.get', args: { path: 'tasks.json', key: 'items' } });
    expect(second).toMatchObject({ op: 'app.version', args: {} });
    const token = first.id.split('.')[0];
    expect(first.id).toMatch(/^[0-9a-z]+\.\d+$/);
    expect(second.id).toBe(`${token}.${Number(first.id.split('.')[1]) + 1}`);
    // The host accepts ids of at most 64 letters, digits, '.', '-', ':' and '_'.
    expect(first.id.length).toBeLessThanOrEqual(64);
  });

  it('resolves a call with the payload of its answer, once', async () => {
    const page = new Page('main', 'webview2');
    const answer = page.bridge.invoke('store.get', {});
    const { id } = page.calls[0];
    const payload: unknown = JSON.parse('{"value":["a",{"n":1}],"__proto__":"kept as data"}');
    page.settle(id, true, payload);
    page.settle(id, false, 'too late');
    await expect(answer).resolves.toEqual(payload);
  });

  it.each([
    ['an error text', 'permission denied: store.get', 'permission denied: store.get'],
    ['any other payload', { code: 5 }, '[object Object]'],
  ])('rejects a refused call with %s as the error message', async (_, payload, message) => {
    const page = new Page('main', 'webview2');
    const answer = page.bridge.invoke('store.get', {});
    page.settle(page.calls[0].id, false, payload);
    page.settle(page.calls[0].id, true, 'too late');
    expect(await state(answer)).toBe(`rejected ${message}`);
  });

  it('ignores answers for unknown ids and for calls of a page that was replaced', async () => {
    const earlier = new Page('main', 'webview2');
    void earlier.bridge.invoke('store.get', {});
    const page = new Page('main', 'webview2');
    const answer = page.bridge.invoke('store.get', {});
    const { id } = page.calls[0];
    expect(earlier.calls[0].id).not.toBe(id);

    for (const unknown of [earlier.calls[0].id, `${id}0`, Number(id.split('.')[1]), null, 'x'])
      page.settle(unknown, true, 'wrong');
    expect(await state(answer)).toBe('pending');
    page.settle(id, true, 'right');
    expect(await state(answer)).toBe('resolved "right"');
  });

  it('rejects a call it cannot post, and posts nothing for arguments that are not JSON', async () => {
    const page = new Page('main', 'webview2', '(() => () => { throw new Error("channel closed"); })()');
    expect(await state(page.bridge.invoke('app.version', {}))).toBe('rejected channel closed');

    const webview2 = new Page('main', 'webview2');
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(await state(webview2.bridge.invoke('store.set', cyclic))).toMatch(/^rejected .*circular/i);
    expect(await state(webview2.bridge.invoke('store.set', { n: 1n }))).toMatch(/^rejected .*BigInt/);
    expect(webview2.posted).toEqual([]);
  });

  it('hands events to the sink the page gave, and a failing sink to the console', () => {
    const page = new Page('main', 'webview2');
    page.deliver('clock-changed', null); // before any sink: dropped
    const received: unknown[][] = [];
    page.bridge.onEvent((event, payload) => received.push([event, payload]));
    page.deliver('settings-changed', { layout: '</script>\u2028' });
    expect(received).toEqual([['settings-changed', { layout: '</script>\u2028' }]]);

    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    page.bridge.onEvent(() => {
      throw new Error('listener broke');
    });
    expect(() => page.deliver('tasks-changed', [])).not.toThrow();
    expect(error).toHaveBeenCalledWith('[events] sink failed:', expect.objectContaining({ message: 'listener broke' }));

    page.bridge.onEvent(null as unknown as () => void);
    expect(() => page.deliver('tasks-changed', [])).not.toThrow();
  });

  it('needs no web message listener: answers and events come as script the host runs', () => {
    expect(new Page('main', 'webview2').listenedFor).toEqual([]);
  });

  it('carries the shell module: listen() asks the host, then gets the events', async () => {
    const page = new Page('settings', 'webview2');
    setHostBridge(page.bridge);
    const heard: unknown[] = [];
    const listening = listen('settings-changed', (payload) => heard.push(payload));
    expect(page.calls[0]).toMatchObject({ op: 'event.listen', args: { event: 'settings-changed' } });
    page.settle(page.calls[0].id, true, null);
    await listening;
    page.deliver('settings-changed', { chime: true });
    page.deliver('tasks-changed', []);
    expect(heard).toEqual([{ chime: true }]);
  });

  it('is defined once per page and cannot be replaced by the page', () => {
    const page = new Page('main', 'webview2');
    const bridge = page.bridge;
    void bridge.invoke('app.version', {});
    page.inject();
    expect(page.bridge).toBe(bridge);
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(Object.getOwnPropertyDescriptor(page.bridge, '__settle')?.writable).toBe(false);
  });

  it('defines no bridge in a page without the web view channel', () => {
    expect(new Page('main', 'none').bridge).toBeUndefined();
  });
});

describe('the page side of the bridge on WebKitGTK', () => {
  it('posts through the named script message handler and settles the same way', async () => {
    const page = new Page('main', 'webkit');
    const answer = page.bridge.invoke('app.version', {});
    expect(page.calls[0]).toMatchObject({ op: 'app.version', args: {} });
    page.settle(page.calls[0].id, true, '1.0.1');
    await expect(answer).resolves.toBe('1.0.1');
  });

  it('defines no bridge without that handler', () => {
    expect(new Page('main', 'none', `(${gtkPost})("velmorane")`).bridge).toBeUndefined();
  });
});
