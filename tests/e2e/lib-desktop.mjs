// Helpers for the end-to-end tests of the native commands, the store files and
// the tray icon: exit status, scratch folders, a recording default handler for
// addresses and the fake StatusNotifierWatcher.
import { execFileSync, spawn } from 'node:child_process';
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { assert, launch, quit, waitFor } from './harness.mjs';

export {
  WINDOW_TITLES, clickInPage, dataFile, dataFolder, focusedWindowId, openFromWidget, openLabels, readJsonFile,
  resetData, shownWindow,
} from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

/** A fresh temporary folder; `remove()` deletes it. */
export function scratch(prefix) {
  const folder = mkdtempSync(path.join(tmpdir(), `velmorane-${prefix}-`));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

/**
 * Starts the program with its exit status recorded. `status()` is the status
 * text once it has ended, else null; `done()` removes the scratch folder.
 */
export async function launchRecorded(options = {}) {
  const place = scratch('exit');
  const statusFile = path.join(place.folder, 'status');
  let browser;
  try {
    browser = await launch({ ...options, statusFile });
  } catch (error) {
    place.remove();
    throw error;
  }
  return {
    browser,
    status: () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() || null : null),
    async waitForExit(message = 'the program did not end') {
      return waitFor(null, () => this.status(), message, 15000);
    },
    async done() {
      await quit(browser);
      place.remove();
    },
  };
}

/**
 * Calls a host operation from the current page without waiting for it: for
 * calls that end the process before an answer could come back.
 */
export function invokeDetached(browser, op, args = {}) {
  return browser.execute((operation, operationArgs) => {
    setTimeout(() => window.__VELMORANE__.invoke(operation, operationArgs).catch(() => undefined), 200);
  }, op, args);
}

/**
 * Registers a recording handler as the desktop's default for web, mail, ftp
 * and script addresses and plain-text files in the run's XDG folders, so that
 * an address that should reach nothing would show up too. `calls()` lists, per start of the
 * handler, the arguments it was given; `remove()` undoes the registration.
 */
export function installDefaultHandler() {
  const place = scratch('opener');
  const callsFolder = path.join(place.folder, 'calls');
  mkdirSync(callsFolder);
  const script = path.join(place.folder, 'record-address');
  // One file per start, each argument ended by a NUL, so that spaces and the
  // number of arguments both show.
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\0' "$@" > "${callsFolder}/$(date +%s%N)-$$"\n`);
  chmodSync(script, 0o755);

  const name = 'velmorane-e2e-opener.desktop';
  const applications = path.join(process.env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  const entry = path.join(applications, name);
  const types = [
    ...['https', 'http', 'mailto', 'ftp', 'javascript'].map((s) => `x-scheme-handler/${s}`), 'text/plain', 'inode/directory',
  ];
  writeFileSync(entry, [
    '[Desktop Entry]', 'Type=Application', 'Name=Address recorder', `Exec=${script} %u`, 'NoDisplay=true',
    `MimeType=${types.join(';')};`, '',
  ].join('\n'));
  const mimeapps = path.join(process.env.XDG_CONFIG_HOME, 'mimeapps.list');
  const previous = existsSync(mimeapps) ? readFileSync(mimeapps, 'utf8') : null;
  writeFileSync(mimeapps, ['[Default Applications]', ...types.map((t) => `${t}=${name}`), ''].join('\n'));

  return {
    calls: () => readdirSync(callsFolder).sort().map((file) => {
      const text = readFileSync(path.join(callsFolder, file), 'utf8');
      return text.split('\0').slice(0, -1);
    }),
    remove() {
      rmSync(entry, { force: true });
      if (previous === null) rmSync(mimeapps, { force: true });
      else writeFileSync(mimeapps, previous);
      place.remove();
    },
  };
}

/**
 * Starts one of the fake D-Bus services in helpers/ and waits for its "ready"
 * report unless `waitReady` is false. `events` holds what it reported;
 * `next(kind)` waits for the first event of that kind not taken yet;
 * `send(line)` writes a command to it; `stop()` ends it.
 */
async function startFakeService(script, args, what, waitReady = true) {
  const child = spawn(path.join(here, 'helpers', script), args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const events = [];
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  createInterface({ input: child.stdout }).on('line', (line) => {
    try {
      events.push(JSON.parse(line));
    } catch {
      events.push({ event: 'unparsed', line });
    }
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const taken = new Set();
  const service = {
    events,
    next(kind, timeout = 10000) {
      return waitFor(null, () => {
        const index = events.findIndex((e, i) => !taken.has(i) && e.event === kind);
        if (index < 0) return null;
        taken.add(index);
        return events[index];
      }, `the ${what} reported no ${kind} event (events: ${JSON.stringify(events)}; stderr: ${stderr})`, timeout);
    },
    send(line) {
      child.stdin.write(`${line}\n`);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.stdin.end();
        child.kill('SIGTERM');
        await Promise.race([exited, sleep(3000)]);
      }
    },
  };
  if (waitReady) {
    try {
      await service.next('ready');
    } catch (error) {
      await service.stop();
      throw error;
    }
  }
  return service;
}

/** The fake StatusNotifierWatcher (helpers/fake_sni_watcher.py). */
export function startWatcher(args = []) {
  return startFakeService('fake_sni_watcher.py', args, 'watcher', !args.includes('--delay'));
}

/**
 * The fake notification service (helpers/fake_notifications.py) on the
 * session bus: `next('notify')` gives the next Notify call; `invoke(id)`
 * clicks that notification. `args`: the service's options (--refuse, --silent,
 * --no-markup).
 */
export async function startNotifications(args = []) {
  const service = await startFakeService('fake_notifications.py', args, 'notification service');
  service.invoke = async (id, action = 'default') => {
    service.send(`invoke ${id} ${action}`);
    await service.next('sent');
  };
  return service;
}

/**
 * `gdbus call` on the session bus. Arguments go after "--", so a negative
 * number is not read as an option. Returns gdbus's text of the reply.
 */
export function gdbusCall(dest, objectPath, method, ...args) {
  return execFileSync('gdbus', ['call', '--session', '--dest', dest, '--object-path', objectPath,
    '--method', method, '--', ...args.map(String)], { encoding: 'utf8', timeout: 10000 }).trim();
}

export function nameHasOwner(name) {
  const reply = gdbusCall('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', name);
  return reply === '(true,)';
}

/**
 * The top-level entries of a com.canonical.dbusmenu GetLayout reply as gdbus
 * prints it: [{id, props: {name: text}}]; entries with children are refused.
 */
export function parseMenuLayout(reply) {
  const entries = [];
  const entry = /<\((\d+), \{([^}]*)\}, (?:@av )?\[([^\]]*)\]\)>/g;
  for (let m = entry.exec(reply); m; m = entry.exec(reply)) {
    assert(m[3].trim() === '', `a menu entry with children: ${m[0]}`);
    const props = {};
    for (const p of m[2].matchAll(/'([^']+)': <([^>]*)>/g)) props[p[1]] = p[2].replace(/^'(.*)'$/, '$1');
    entries.push({ id: Number(m[1]), props });
  }
  return entries;
}

/** The item's menu as the item announces it: {path, entries}. */
export function itemMenu(item) {
  const menuPath = item.properties.Menu;
  const reply = gdbusCall(item.busName, menuPath, 'com.canonical.dbusmenu.GetLayout', 0, -1, '[]');
  return { path: menuPath, reply, entries: parseMenuLayout(reply) };
}

/** Sends the menu's "clicked" event to the entry with this label. */
export function clickMenuEntry(item, label) {
  const { path: menuPath, entries } = itemMenu(item);
  const target = entries.find((e) => e.props.label === label);
  assert(target, `no menu entry "${label}" in ${JSON.stringify(entries)}`);
  gdbusCall(item.busName, menuPath, 'com.canonical.dbusmenu.Event', target.id, 'clicked', "<''>", 0);
}

/** Calls a method of the item's org.kde.StatusNotifierItem interface. */
export function callItem(item, method, ...args) {
  return gdbusCall(item.busName, item.path, `org.kde.StatusNotifierItem.${method}`, ...args);
}

/** The icon's bytes as the protocol carries them: ARGB, network byte order. */
export function expectedIconArgb() {
  const rgba = readFileSync(path.join(here, '..', '..', 'icons', 'icon-32.rgba'));
  const argb = Buffer.alloc(rgba.length);
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  return argb;
}
