// Nepal time and AD days on the real binary, with the computer in New York:
// 20:00 on 13 April 2025 there is 05:45 on 14 April (Baisakh 1, 2082) in
// Nepal. The page's own screenshots (as WebKit renders it, whatever the
// display's compositing) land in $VELMORANE_E2E_SHOTS when it is set.
import { setTimeout as sleep } from 'node:timers/promises';
import { assert, assertEqual, invoke, test, waitFor, recordBellRinging } from './harness.mjs';
import {
  BELL, boxesMeet, boxInside, clickOn, pageShot, clippedTexts, dayCellBoxes, parkPointer, waitForGeometry, withWidget,
} from './lib-widget.mjs';

const NEW_YORK = 'America/New_York';
const EIGHT_PM = '2025-04-13 20:00:00';

function shown(browser) {
  return waitFor(browser, () => browser.execute(() => {
    const time = document.querySelector('.widget__time');
    if (!time || !document.fonts || document.fonts.status !== 'loaded') return null;
    const zone = document.querySelector('.widget__zone');
    return {
      date: document.querySelector('.widget__date').textContent,
      time: time.firstChild.textContent,
      meridiem: (document.querySelector('.widget__meridiem') || {}).textContent ?? '',
      zone: zone ? zone.textContent : null,
      zoneTitle: zone ? zone.title : null,
    };
  }), 'the widget shows no time');
}

async function placeForShots(browser, size) {
  // After the stored layout's resize pass, which would put the window back.
  await waitForGeometry(browser, size, 'the widget did not take its size');
  const answer = await invoke(browser, 'window.set_position', { x: 40, y: 400 });
  assert(answer.ok, `set_position: ${answer.message}`);
  await waitForGeometry(browser, { x: 40, y: 400 }, 'the widget did not move');
  parkPointer();
  await sleep(400); // the hover fade
}

async function openPanel(browser) {
  await clickOn(browser, '.widget__date');
  await waitFor(browser, () => browser.execute(() => document.querySelector('.calendar__grid') !== null),
    'the panel did not open');
  parkPointer();
  await sleep(1500); // the panel's rise, and its first paint on a busy machine
}

const MODES = [
  {
    name: 'local time',
    settings: {},
    expected: { date: 'Chaitra 31, 2081', time: '08:00', meridiem: 'PM', zone: null },
    calendar: { title: 'Chaitra 2081', today: '31', footer: 'Sunday · 13 Apr 2025' },
  },
  {
    name: 'Nepal time',
    settings: { clockZone: 'nepal' },
    expected: { date: 'Baisakh 1, 2082', time: '05:45', meridiem: 'AM', zone: 'NPT' },
    calendar: { title: 'Baisakh 2082', today: '1', footer: 'Monday · 14 Apr 2025' },
  },
  {
    name: 'Nepal time, Nepali display, horizontal, weekday, AD days',
    settings: { clockZone: 'nepal', nepaliDisplay: true, layout: 'horizontal', showWeekday: true, showAdInCalendar: true },
    expected: { date: 'सोम, बैशाख १, २०८२', time: '०५:४५', meridiem: 'बिहान', zone: 'नेपाल' },
    calendar: { title: 'बैशाख २०८२', today: '१', footer: 'सोमबार · 14 Apr 2025' },
  },
];

for (const mode of MODES) {
  test(`in New York at 20:00 on 13 April 2025, ${mode.name} shows ${mode.expected.date} at ${mode.expected.time}`,
    async () => {
      await withWidget({ fakeTime: EIGHT_PM, timeZone: NEW_YORK, settings: mode.settings }, async (browser) => {
        const texts = await shown(browser);
        // Start-up may take a few seconds, never a minute.
        assertEqual({ ...texts, zoneTitle: undefined }, { ...mode.expected, zoneTitle: undefined }, 'the widget');
        if (mode.expected.zone) assert(/^Nepal time \(UTC\+05:45\)/.test(texts.zoneTitle), `title ${texts.zoneTitle}`);
        const shot = mode.name.toLowerCase().replace(/[^a-z]+/g, '-');
        await placeForShots(browser, mode.settings.layout === 'horizontal' ? { width: 374, height: 40 } : { width: 220, height: 86 });
        await pageShot(browser, `${shot}-closed`);
        assertEqual(await clippedTexts(browser), [], 'cut texts');

        await openPanel(browser);
        await pageShot(browser, `${shot}-open`);
        const calendar = await browser.execute(() => ({
          title: document.querySelector('.calendar__title-bs').textContent,
          today: document.querySelector('.calendar__day--today').firstChild.textContent,
          footer: document.querySelector('.calendar__footer-date').textContent,
        }));
        assertEqual(calendar, mode.calendar, 'the calendar');
        assertEqual(await clippedTexts(browser), [], 'cut texts with the panel open');
      });
    });
}

test('AD days in the calendar: the day in each cell, the month in place of the AD 1st, the span in the header, the panel the same size', async () => {
  const settings = { showAdInCalendar: true };
  await withWidget({ fakeTime: '2025-04-14 10:00:00', settings }, async (browser) => {
    await shown(browser);
    await placeForShots(browser, { width: 220, height: 86 });
    await openPanel(browser);
    await waitForGeometry(browser, { width: 248, height: 406 }, 'the panel changed size');
    await pageShot(browser, 'ad-days-open');
    const labels = await browser.execute(() => [...document.querySelectorAll('.calendar__day')]
      .map((cell) => [cell.querySelector('.calendar__ad-month'), cell.querySelector('.calendar__ad')]
        .filter(Boolean).map((label) => label.textContent).join(' ')));
    assertEqual(labels.length, 31, 'day cells');
    assertEqual([labels[0], labels[1], labels[16], labels[17], labels[30]],
      ['14', '15', '30', 'May', '14'], 'AD labels');
    assertEqual(await browser.execute(() => document.querySelector('.calendar__title-ad').textContent),
      'Apr – May 2025', 'AD months in the header');
    // Each label lies inside its cell and clear of the BS day's text (by its
    // layout box, which includes the font's ascent and descent).
    const overlaps = (await dayCellBoxes(browser)).flatMap((c) => c.labels
      .filter((l) => !boxInside(l, c.box) || boxesMeet(l, c.glyphs))
      .map((l) => `${c.day}: ${l.text}`));
    assertEqual(overlaps, [], 'AD labels outside their cell or on the BS day');
  });
});

test("the hourly chime in Nepal time rings on Nepal's hour, 06:00 there (20:15 in New York), 6 strikes", async () => {
  const settings = { hourlySpeaking: true, clockZone: 'nepal' };
  await withWidget({ fakeTime: '2025-04-13 20:14:48', timeZone: NEW_YORK, settings }, async (browser) => {
    await shown(browser);
    const before = await recordBellRinging(browser, BELL);
    // Nepal's 06:00 on 14 April is 00:15 UTC.
    const hour = Date.UTC(2025, 3, 14, 0, 15);
    assert(!before.ringing && before.at < hour, `the start-up ended after the hour (${new Date(before.at).toISOString()})`);
    const log = await waitFor(browser, async () => {
      const entries = await browser.execute(() => window.__ringLog);
      return entries.length >= 2 && entries;
    }, 'the bell did not ring and stop', hour - before.at + 12000);
    const [on, off] = log;
    assertEqual([on.ringing, off.ringing], [true, false], 'ringing changes');
    console.log(`     ringing from ${on.at - hour} ms after 20:15 for ${off.at - on.at} ms`);
    assert(on.at >= hour && on.at < hour + 5000, `ringing began at ${new Date(on.at).toISOString()}`);
    // 6 strikes ring 5.6 s; 8 (New York's hour) would ring 7.2 s.
    const length = off.at - on.at;
    assert(length >= 5500 && length < 6300, `rang for ${length} ms`);
  });
});
