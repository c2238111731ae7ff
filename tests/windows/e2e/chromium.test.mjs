// The real program under Wine with its pages in headless Chromium (the
// engine of WebView2) through the double's relay: what the widget paints,
// the bridge both ways, the windows talking to each other through the
// program, the chime's audio, Blink's time field and dark form controls,
// speech that fails, and no error from any page; at 100 % and 150 %.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { dataFolder, setLogPixels, start } from './double.mjs';

const VERSION = JSON.parse(readFileSync(new URL('../../../config/app.json', import.meta.url))).version;

// Records each audio context a page makes, so that the chime's own can be read.
const AUDIO_PROBE = `(() => {
  const Original = window.AudioContext;
  if (typeof Original !== 'function') return;
  const made = [];
  Object.defineProperty(window, '__audioContexts', { value: made });
  window.AudioContext = class extends Original {
    constructor(...args) { super(...args); made.push(this); }
  };
})();`;

// Each scale starts with no tasks and the settings' defaults, and leaves none.
const forget = () => rmSync(path.join(dataFolder(), 'com.velmorane.widget'), { recursive: true, force: true });

const opened = (app, after) => app.waitFor((r) => r.report === 'controller' && r.view > after, { what: 'a new window' }).then(({ report }) => report.view);

for (const [dpi, scale] of [[96, 1], [144, 1.5]]) {
  describe(`the pages in Chromium at ${scale * 100} %`, () => {
    let app;
    let widget;
    let settings;
    before(async () => {
      await setLogPixels(dpi);
      forget();
      app = await start({ chromium: { scripts: [AUDIO_PROBE] } });
      await app.relay.started;
      await app.waitFor((r) => r.report === 'visible' && r.view === 1 && r.value === true, { what: 'the widget shown', timeout: 60000 });
      widget = app.relay.page(1);
      await widget.until("document.querySelector('.widget__time')?.textContent", { what: 'the time shown' });
    });
    after(async () => {
      await app?.kill();
      forget();
      await setLogPixels(96);
    });

    test('the widget paints its date and time on a transparent background', async () => {
      const shot = await widget.screenshot();
      const [l, t, r, b] = app.reports.filter((x) => x.report === 'bounds' && x.view === 1).at(-1).rect;
      assert.deepEqual([shot.width, shot.height], [r - l, b - t], 'the window’s own pixels');
      for (const [x, y] of [[0, 0], [shot.width - 1, 0], [0, shot.height - 1], [shot.width - 1, shot.height - 1]])
        assert.equal(shot.pixel(x, y)[3], 0, `corner ${x},${y} transparent`);
      // Each text's box holds ink: pixels unlike the card around them.
      for (const selector of ['.widget__date', '.widget__time']) {
        const box = await widget.evaluate(`(() => {
          const e = document.querySelector(${JSON.stringify(selector)});
          const r = e.getBoundingClientRect();
          return { text: e.textContent.trim(), x: r.x, y: r.y, w: r.width, h: r.height };
        })()`);
        assert.notEqual(box.text, '', `${selector} has text`);
        const colours = new Set();
        for (let y = Math.ceil(box.y * scale); y < Math.floor((box.y + box.h) * scale); y += 1)
          for (let x = Math.ceil(box.x * scale); x < Math.floor((box.x + box.w) * scale); x += 1) {
            const [R, G, B, A] = shot.pixel(x, y);
            if (A > 0) colours.add(`${R >> 4},${G >> 4},${B >> 4}`);
          }
        assert.ok(colours.size >= 3, `${selector} ("${box.text}") is drawn: ${colours.size} colours in its box`);
      }
    });

    test('a bridge call from the page settles', async () => {
      assert.equal(await widget.evaluate("window.__VELMORANE__.invoke('app.version')"), VERSION);
      await assert.rejects(widget.evaluate("window.__VELMORANE__.invoke('no.such_op')"), /no\.such_op/);
    });

    test('a task added in the tasks window tints the widget’s bell', async () => {
      assert.doesNotMatch(await widget.evaluate("document.querySelector('.widget__actions button').className"), /alert/);
      await widget.evaluate("document.querySelector('.widget__actions button').click()");
      const tasks = app.relay.page(await opened(app, 1));
      await tasks.until("document.querySelector('.tasks__form input')", { what: 'the task form' });
      await tasks.evaluate(`(() => {
        const input = document.querySelector('.tasks__form input');
        input.value = 'Relay test task';
        input.dispatchEvent(new Event('input', { bubbles: true }));
      })()`);
      await tasks.until("document.querySelector('.tasks__form input').value === 'Relay test task'");
      await tasks.evaluate("document.querySelector('.tasks__form .tasks__add').click()");
      await widget.until("/alert-due/.test(document.querySelector('.widget__actions button').className)", { what: 'the bell tinted' });
    });

    test('a settings change in the settings window reaches the widget', async () => {
      const last = Math.max(...app.reports.filter((r) => r.report === 'controller').map((r) => r.view));
      await widget.evaluate("document.querySelector('[aria-label=\"Open settings\"]').click()");
      settings = app.relay.page(await opened(app, last));
      const toggle = "[...document.querySelectorAll('label.settings__row--toggle')].find((l) => l.textContent.includes('Nepali display'))?.querySelector('input')";
      await settings.until(toggle, { what: 'the Nepali display switch' });
      assert.equal(await widget.evaluate("document.querySelector('.widget').classList.contains('widget--nepali')"), false);
      await settings.evaluate(`${toggle}.click()`);
      await widget.until("document.querySelector('.widget').classList.contains('widget--nepali')", { what: 'the widget in Nepali' });
      // The Nepali texts are longer: the footer's buttons still share a line.
      await settings.until("document.querySelector('.settings').lang === 'ne'", { what: 'the settings window in Nepali' });
      const tops = await settings.evaluate("[...document.querySelectorAll('.settings__footer button')].map((b) => b.getBoundingClientRect().top)");
      assert.equal(tops.length, 2);
      assert.ok(Math.abs(tops[0] - tops[1]) < 1, `the footer's buttons at ${tops.join(' and ')}`);
    });

    test('the chime’s audio context runs without a user gesture', async () => {
      // "Test hourly chime", clicked by script: no gesture, as on the hour.
      await settings.evaluate("document.querySelectorAll('.settings__tests button')[2].click()");
      const states = await settings.until("window.__audioContexts.length > 0 && window.__audioContexts.every((c) => c.state !== 'suspended') && window.__audioContexts.map((c) => c.state)", { what: 'an audio context that is not suspended' });
      assert.deepEqual([...new Set(states)], ['running']);
    });

    test('a reminder time typed into Blink’s time field reaches the widget once, complete', async () => {
      const toldTime = (r) => r.report === 'script' && r.view === 1 && /remindAt[^0-9n]*[0-9]/.test(r.text);
      const reminderSwitch = "document.querySelector('.settings__reminder label input')";
      if (!(await settings.evaluate(`${reminderSwitch}.checked`))) {
        const on = app.reports.length;
        await settings.evaluate(`${reminderSwitch}.click()`);
        await app.waitFor(toldTime, { from: on, what: 'the widget told the reminder is on' });
      }
      await settings.until("!document.querySelector('.settings__time').disabled", { what: 'the time field enabled' });
      await settings.send('Emulation.setFocusEmulationEnabled', { enabled: true });
      await settings.evaluate("document.querySelector('.settings__time').focus()");
      const from = app.reports.length;
      // Blink's field, segment by segment: hours, minutes, then AM in en-US.
      for (const key of ['0', '7', '4', '5', 'A']) {
        await settings.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key });
        await settings.send('Input.dispatchKeyEvent', { type: 'keyUp', key });
      }
      assert.equal(await settings.evaluate("document.querySelector('.settings__time').value"), '07:45');
      // Shown whole: the field in its row is as wide as the same field free of the row.
      const widths = await settings.evaluate(`(() => {
        const field = document.querySelector('.settings__time');
        const free = field.cloneNode();
        free.style.position = 'absolute';
        field.parentElement.append(free);
        const result = { inRow: field.getBoundingClientRect().width, free: free.getBoundingClientRect().width };
        free.remove();
        return result;
      })()`);
      assert.ok(widths.inRow >= widths.free - 0.5, `the time field is ${widths.inRow} px wide in its row, ${widths.free} px free of it`);
      await settings.evaluate("document.querySelector('.settings__time').blur()");
      await app.waitFor((r) => r.report === 'script' && r.view === 1 && /remindAt[^,]*07:45/.test(r.text), { from, what: 'the widget told 07:45' });
      await new Promise((resolve) => setTimeout(resolve, 300));
      // Blink fires change on each segment: 07:00 and 07:04 came before.
      const told = app.reports.slice(from).filter((r) => r.report === 'script' && r.view === 1 && r.text.includes('__deliver(')).map((r) => /remindAt[^0-9n]*([0-9:]+|null)/.exec(r.text)?.[1]).filter(Boolean);
      assert.deepEqual(told, ['07:45']);
    });

    test('“Test voice” says the voice failed where Chromium has none', async () => {
      const result = "document.querySelector('.settings__test-result').textContent";
      await settings.evaluate("document.querySelectorAll('.settings__tests button')[0].click()");
      // Headless Chromium has no voices: the utterance ends in an error.
      const said = await settings.until(`!/…$/.test(${result}) && ${result}`, { what: 'the outcome of the voice' });
      assert.match(said, /could not speak|बोल्न सकेन/);
    });

    test('a page’s own navigation is the program’s to allow', async () => {
      let from = app.reports.length;
      await widget.evaluate("location.href = 'https://example.com/'");
      await app.waitFor((r) => r.report === 'navigate' && r.view === 1 && r.uri === 'https://example.com/' && r.cancelled, { from, what: 'the navigation refused' });
      from = app.reports.length;
      await widget.evaluate("location.href = '/index.html?again'");
      await app.waitFor((r) => r.report === 'load' && r.view === 1 && r.uri === 'velmorane://localhost/index.html?again', { from, what: 'our own page loaded again' });
      await widget.until("location.search === '?again' && window.__VELMORANE__ && document.querySelector('.widget__time')", { what: 'the new page with its bridge' });
      assert.equal(await widget.evaluate("window.__VELMORANE__.invoke('app.version')"), VERSION);
    });

    test('in the dark scheme the settings window’s checkboxes are drawn dark', async () => {
      const box = async () => {
        const r = await settings.evaluate(`(() => {
          const box = [...document.querySelectorAll('input[type=checkbox]')].find((c) => !c.checked && !c.disabled);
          box.scrollIntoView({ block: 'center' });
          const r = box.getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        })()`);
        const [R, G, B] = (await settings.screenshot()).pixel(Math.round(r.x * scale), Math.round(r.y * scale));
        return (R + G + B) / 3;
      };
      const scheme = (value) => settings.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value }] });
      try {
        await scheme('dark');
        assert.ok(await box() < 100, 'an unchecked box is dark');
        await scheme('light');
        assert.ok(await box() > 200, 'and light in the light scheme');
      } finally {
        await settings.send('Emulation.setEmulatedMedia', { features: [] });
      }
    });

    test('no page logged an error or a policy violation', (t) => {
      const logs = app.relay.everyPage.flatMap((page) => page.logs.map((entry) => ({ view: page.view, ...entry })));
      for (const entry of logs.filter((e) => e.level !== 'error')) t.diagnostic(`view ${entry.view} ${entry.level}: ${entry.text}`);
      assert.deepEqual(logs.filter((e) => e.level === 'error'), []);
      assert.deepEqual(app.relay.errors, [], 'the relay itself');
      // A post from a source other than the loaded page would be refused here.
      assert.deepEqual(app.reports.filter((r) => r.report === 'error' || r.report === 'unimplemented'), [], 'the double refused nothing');
      assert.ok(app.relay.everyPage.length >= 3, 'the widget, tasks and settings pages ran');
    });
  });
}
