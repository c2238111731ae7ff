// Shows the double's web views in headless Chromium: each controller a page
// of its own at the controller's size, scale and background, its navigations,
// document-created scripts and ExecuteScript run there, every request answered
// by the program's handlers, and the page's postMessage delivered to the
// program (tests/windows/webview2-double/README.md, "The pages in Chromium").
import { execFileSync } from 'node:child_process';

import { Browser, CHROMIUM } from './devtools.mjs';

// Chromium aborts unknown schemes before the Fetch domain sees them: the pages
// load from a stand-in origin, mapped to ours both ways.
export const STAND_IN = 'https://velmorane.localhost';
const OURS = 'velmorane://localhost';
export const toStandIn = (uri) => (uri.startsWith(`${OURS}/`) || uri === OURS ? STAND_IN + uri.slice(OURS.length) : uri);
export const toOurs = (uri) => (uri.startsWith(`${STAND_IN}/`) || uri === STAND_IN ? OURS + uri.slice(STAND_IN.length) : uri);

const BINDING = '__velmoraneRelayPost';
const DELIVER = '__velmoraneRelayDeliver';

// window.chrome.webview as the runtime gives it to a page: postMessage to the
// host (a string reaches TryGetWebMessageAsString, which is all the program
// reads), and 'message' events for what the host posts.
const SHIM = `(() => {
  const send = globalThis[${JSON.stringify(BINDING)}];
  if (typeof send !== 'function' || window !== window.top) return;
  delete globalThis[${JSON.stringify(BINDING)}];
  const target = new EventTarget();
  const webview = {
    postMessage(message) {
      if (typeof message === 'string') send(message);
    },
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
  };
  Object.defineProperty(globalThis, ${JSON.stringify(DELIVER)}, {
    value(json) { target.dispatchEvent(new MessageEvent('message', { data: JSON.parse(json), source: webview })); },
  });
  window.chrome = window.chrome || {};
  Object.defineProperty(window.chrome, 'webview', { value: webview });
})();`;

// Chromium's resource types as the runtime's resource contexts.
const CONTEXTS = {
  Document: 'document', Stylesheet: 'stylesheet', Image: 'image', Media: 'media', Font: 'font',
  Script: 'script', XHR: 'xhr', Fetch: 'fetch', Manifest: 'manifest',
};

class Page {
  constructor(relay, view) {
    this.relay = relay;
    this.view = view;
    this.logs = [];
    this.bounds = null;
    this.scale = 1;
    this.scripts = [];
    this.navigation = null;
    this.contexts = new Map();
    this.mainFrame = null;
    this.url = 'about:blank';
    this.chain = Promise.resolve();
  }

  /** Runs `step` after every earlier step of this page. */
  then(step) {
    this.chain = this.chain.then(step).catch((error) => this.relay.failed(error));
    return this.chain;
  }

  send(method, params) { return this.relay.browser.send(method, params, this.session); }

  async open() {
    const browser = await this.relay.started;
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    this.target = targetId;
    this.session = (await browser.send('Target.attachToTarget', { targetId, flatten: true })).sessionId;
    this.relay.sessions.set(this.session, this);
    await Promise.all([
      this.send('Page.enable'), this.send('Runtime.enable'), this.send('Log.enable'),
      this.send('Runtime.addBinding', { name: BINDING }),
      this.send('Page.addScriptToEvaluateOnNewDocument', { source: SHIM }),
      this.send('Fetch.enable', { patterns: [{ urlPattern: '*', requestStage: 'Request' }] }),
    ]);
    // A test's own probes, before the program's scripts.
    for (const source of this.relay.probes) await this.send('Page.addScriptToEvaluateOnNewDocument', { source });
    this.mainFrame = (await this.send('Page.getFrameTree')).frameTree.frame.id;
  }

  async metrics() {
    if (!this.bounds) return;
    const [l, t, r, b] = this.bounds;
    if (r <= l || b <= t) return;
    // Bounds are the window's pixels; the page lays out in pixels / scale.
    await this.send('Emulation.setDeviceMetricsOverride', {
      width: Math.round((r - l) / this.scale), height: Math.round((b - t) / this.scale),
      deviceScaleFactor: this.scale, mobile: false,
    });
  }

  async load({ uri, navigation }) {
    const pending = this.navigation;
    this.navigation = null;
    for (const identifier of this.scripts) await this.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    this.scripts = [];
    for (const source of pending?.scripts ?? []) this.scripts.push((await this.send('Page.addScriptToEvaluateOnNewDocument', { source })).identifier);
    // As Chromium will spell it in the request.
    this.document = { url: new URL(toStandIn(uri)).href, response: pending?.response };
    const loaded = this.relay.event(this.session, 'Page.loadEventFired');
    const { errorText } = await this.send('Page.navigate', { url: this.document.url });
    if (errorText) this.relay.note(this, 'error', `navigation to ${uri}: ${errorText}`);
    else await loaded;
    this.relay.app.send({ do: 'loaded', view: this.view, navigation, ok: !errorText });
  }

  async execute({ text, id }) {
    let result = 'null';
    try {
      const answer = await this.send('Runtime.evaluate', { expression: text, returnByValue: true });
      const { value } = answer.result;
      if (!answer.exceptionDetails && value !== undefined) result = JSON.stringify(value) ?? 'null';
    } catch { /* no document to run in: null, as the runtime answers */ }
    this.relay.app.send({ do: 'scriptResult', view: this.view, id, result });
  }

  /** A request of the page, answered as the program's handlers answer it. */
  async request({ requestId, request, resourceType, frameId }) {
    const document = this.document;
    if (resourceType === 'Document' && frameId === this.mainFrame && document && !document.served && request.url === document.url) {
      // The program answered this one in the navigation itself.
      document.served = true;
      return this.fulfil(requestId, document.response);
    }
    if (resourceType === 'Document' && frameId === this.mainFrame) {
      // The page navigating itself: the program decides, as it would.
      this.relay.app.send({ do: 'navigate', view: this.view, uri: toOurs(request.url) });
      return this.send('Fetch.failRequest', { requestId, errorReason: 'Aborted' });
    }
    const response = await this.relay.fetch(this.view, toOurs(request.url), CONTEXTS[resourceType] ?? 'other');
    return this.fulfil(requestId, response);
  }

  async fulfil(requestId, answer) {
    // Not answered, the runtime would go to the network; here nothing does.
    if (!answer || !answer.status) return this.send('Fetch.failRequest', { requestId, errorReason: 'BlockedByClient' });
    await this.send('Fetch.fulfillRequest', {
      requestId, responseCode: answer.status, responsePhrase: answer.reason || undefined,
      responseHeaders: Object.entries(answer.headers).map(([name, value]) => ({ name, value: String(value) })),
      body: answer.body ?? '',
    });
  }

  /** The value of `expression` in the page (awaited when a promise). */
  async evaluate(expression) {
    const answer = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (answer.exceptionDetails) throw new Error(`in view ${this.view}: ${answer.exceptionDetails.exception?.description ?? answer.exceptionDetails.text}`);
    return answer.result.value;
  }

  /** Waits until `expression` is truthy in the page; returns its value. */
  async until(expression, { timeout = 20000, what = expression } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`not within ${timeout} ms in view ${this.view}: ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  /** The page as drawn: { width, height, pixel(x, y) → [r, g, b, a] }, in device pixels. */
  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    const size = execFileSync('identify', ['-format', '%w %h', 'png:-'], { input: png }).toString().split(' ').map(Number);
    const rgba = execFileSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: png, maxBuffer: 64 << 20 });
    const [width, height] = size;
    return { width, height, png, pixel: (x, y) => [...rgba.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)] };
  }
}

export class Relay {
  constructor(app, { scripts = [] } = {}) {
    this.app = app;
    this.probes = scripts;
    this.pages = new Map();
    this.everyPage = [];
    this.sessions = new Map();
    this.waiting = [];
    this.fetches = [];
    this.errors = [];
    // Chromium, once the environment is asked for; rejected when it cannot start.
    this.started = new Promise((resolve, reject) => { this.startBrowser = resolve; this.noBrowser = reject; });
    this.started.catch(() => {});
    app.listen((report) => this.report(report));
  }

  page(view) { return this.pages.get(view); }

  failed(error) { this.errors.push(String(error?.stack ?? error)); }

  note(page, level, text) { page.logs.push({ level, text }); }

  /** The next `method` event of `session` matching `test`. */
  event(session, method, test = () => true) {
    return new Promise((resolve) => this.waiting.push({ session, method, test, resolve }));
  }

  fetch(view, uri, context) {
    return new Promise((resolve) => {
      this.fetches.push({ view, uri, resolve });
      this.app.send({ do: 'fetch', view, uri, context });
    });
  }

  report(r) {
    if (r.report === 'environment') {
      // The program's own browser arguments, as the runtime takes them.
      Browser.launch(r.arguments.split(/\s+/).filter(Boolean)).then((browser) => {
        this.browser = browser;
        browser.on((method, params, session) => this.event_(method, params, session));
        this.startBrowser(browser);
      }, (error) => {
        this.failed(error);
        this.noBrowser(new Error(`Chromium (${CHROMIUM}) could not be started: ${error.message}`));
      });
      return;
    }
    if (r.report === 'controller') {
      const page = new Page(this, r.view);
      this.pages.set(r.view, page);
      this.everyPage.push(page);
      page.then(() => page.open());
      return;
    }
    if (r.report === 'error' && r.command?.do === 'fetch') {
      // A request of a view the double no longer has: it fails.
      const i = this.fetches.findIndex((f) => f.view === r.command.view && f.uri === r.command.uri);
      if (i >= 0) this.fetches.splice(i, 1)[0].resolve(null);
      return;
    }
    const page = this.pages.get(r.view);
    if (!page) return;
    switch (r.report) {
      case 'background':
        page.then(() => page.send('Emulation.setDefaultBackgroundColorOverride', { color: { r: r.r, g: r.g, b: r.b, a: r.a / 255 } }));
        break;
      case 'bounds':
        page.bounds = r.rect;
        page.then(() => page.metrics());
        break;
      case 'scale':
        page.scale = r.value;
        page.then(() => page.metrics());
        break;
      case 'navigate':
        if (!r.cancelled) page.navigation = { uri: r.uri, scripts: [], response: null };
        break;
      case 'response': {
        const i = this.fetches.findIndex((f) => f.view === r.view && f.uri === r.uri);
        if (i >= 0) this.fetches.splice(i, 1)[0].resolve(r);
        else if (page.navigation && page.navigation.uri === r.uri && !page.navigation.response) page.navigation.response = r;
        break;
      }
      case 'script':
        if (r.when === 'document-created') page.navigation?.scripts.push(r.text);
        else if (r.id !== undefined) page.then(() => { page.execute(r); });
        break;
      case 'load':
        page.then(() => page.load(r));
        break;
      case 'message':
        page.then(() => page.send('Runtime.evaluate', { expression: `globalThis.${DELIVER}?.(${JSON.stringify(r.json)})` }));
        break;
      case 'closed':
        this.pages.delete(r.view);
        page.then(() => this.browser.send('Target.closeTarget', { targetId: page.target }));
        break;
      default:
    }
  }

  event_(method, params, session) {
    for (const w of [...this.waiting])
      if (w.session === session && w.method === method && w.test(params)) {
        this.waiting.splice(this.waiting.indexOf(w), 1);
        w.resolve(params);
      }
    const page = this.sessions.get(session);
    if (!page) return;
    switch (method) {
      case 'Fetch.requestPaused':
        page.request(params).catch((error) => this.failed(error));
        break;
      case 'Page.frameNavigated':
        if (!params.frame.parentId) {
          page.mainFrame = params.frame.id;
          page.url = params.frame.url + (params.frame.urlFragment ?? '');
        }
        break;
      case 'Page.navigatedWithinDocument':
        if (params.frameId === page.mainFrame) page.url = params.url;
        break;
      case 'Runtime.executionContextCreated':
        page.contexts.set(params.context.id, params.context.auxData?.frameId);
        break;
      case 'Runtime.bindingCalled':
        // From the top document only, with its own address as the source.
        if (params.name === BINDING && page.contexts.get(params.executionContextId) === page.mainFrame)
          this.app.send({ do: 'post', view: page.view, source: toOurs(page.url), message: params.payload });
        break;
      case 'Runtime.consoleAPICalled':
        if (params.type === 'error' || params.type === 'assert' || params.type === 'warning')
          this.note(page, params.type, params.args.map((a) => a.value ?? a.description ?? '').join(' '));
        break;
      case 'Runtime.exceptionThrown':
        this.note(page, 'error', params.exceptionDetails.exception?.description ?? params.exceptionDetails.text);
        break;
      case 'Log.entryAdded':
        if (params.entry.level === 'error' || params.entry.level === 'warning')
          this.note(page, params.entry.level, `${params.entry.source}: ${params.entry.text} ${params.entry.url ?? ''}`);
        break;
      default:
    }
  }

  async close() {
    if (this.browser) await this.browser.close();
  }
}
