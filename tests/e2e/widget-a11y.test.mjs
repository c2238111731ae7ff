// What a screen reader finds of the widget on the real binary, read over
// AT-SPI: the clock's time as a timer named by the time, the date as the
// button that opens the calendar, the calendar's footer as a named group.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assert, clickInPage, test, waitFor } from './harness.mjs';
import { waitForGeometry, withWidget } from './lib-widget.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

/** The program's accessible nodes as {role, name}. */
function accessibleNodes() {
  const out = execFileSync('/usr/bin/python3', [path.join(here, 'helpers', 'atspi_tree.py')], { encoding: 'utf8' });
  return out.split('\n').filter(Boolean).map((line) => JSON.parse(line)).filter((n) => n.app === 'velmorane');
}

const has = (nodes, role, name) => nodes.some((n) => n.role === role && (name instanceof RegExp ? name.test(n.name) : n.name === name));

test('a screen reader finds the time as a timer named by the time, the date button and the footer group', async () => {
  await withWidget({ fakeTime: '2025-04-14 10:00:00' }, async (browser) => {
    const nodes = await waitFor(null, () => {
      const found = accessibleNodes();
      return has(found, 'timer', /^10:0\d AM$/) && found;
    }, 'no timer named by the time in the accessibility tree', 20000);
    assert(has(nodes, 'push button', 'Baisakh 1, 2082'), `no date button: ${JSON.stringify(nodes)}`);
    assert(has(nodes, 'push button', 'Exit Velmorane'), 'no exit button');

    await clickInPage(browser, '.widget__date');
    await waitForGeometry(browser, { height: 406 }, 'the panel did not open');
    await waitFor(null, () => accessibleNodes().some((n) => n.name === 'Day'), 'no footer group named "Day"', 20000);
  });
});
