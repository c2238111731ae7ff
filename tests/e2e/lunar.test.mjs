// The lunar day on the real binary, on 2025-04-14 (Baisakh 1, 2082): Chaitra
// Krishna Pratipada, NS 1145 Chaula Ga 1. Screenshots of the panel with its
// tithi marks (and with AD days beside them) land in $VELMORANE_E2E_SHOTS
// when it is set.
import { setTimeout as sleep } from 'node:timers/promises';
import { assertEqual, clickInPage, openFromWidget, switchToLabel, test, waitFor } from './harness.mjs';
import { boxesMeet, boxInside, clickOn, clippedTexts, dayCellBoxes, pageShot, parkPointer, screenPointOf, waitForGeometry, withWidget, xdotool } from './lib-widget.mjs';

const TODAY = '2025-04-14 10:00:00';
const LINE = { en: 'Krishna Pratipada · NS 1145 Chaula Ga 1', np: 'कृष्ण प्रतिपदा · नेपाल संवत ११४५ चौला गा १' };
// The ephemeris loads on first use; on a busy machine that takes a while.
const LOADED_WITHIN_MS = 30_000;

function marks(browser) {
  return browser.execute(() => {
    const found = {};
    for (const cell of document.querySelectorAll('.calendar__day')) {
      const mark = cell.querySelector('.calendar__tithi');
      if (mark) found[cell.firstChild.textContent] = mark.className.replace('calendar__tithi', '').trim() || mark.textContent;
    }
    return found;
  });
}

async function openPanel(browser) {
  await clickOn(browser, '.widget__date');
  await waitForGeometry(browser, { width: 248, height: 334 }, 'the panel did not open');
  parkPointer();
}

for (const [language, nepaliDisplay, date] of [['en', false, 'Baisakh 1, 2082'], ['np', true, 'बैशाख १, २०८२']]) {
  test(`${language}: the date's tooltip and the calendar's footer tell today's tithi and NS date`, async () => {
    await withWidget({ fakeTime: TODAY, settings: { nepaliDisplay, showTithiInCalendar: true } }, async (browser) => {
      await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
      // The pointer over the date, as a user reaching for the tooltip.
      const { x, y } = await screenPointOf(browser, '.widget__date');
      xdotool('mousemove', x, y);
      const title = await waitFor(browser, async () => {
        const text = await browser.execute(() => document.querySelector('.widget__date').title);
        return text.split('\n').length === 3 && text;
      }, 'the tooltip gained no lunar line', LOADED_WITHIN_MS);
      assertEqual(title, `${date}\nMonday, 14 April 2025\n${LINE[language]}`, 'tooltip');

      await openPanel(browser);
      const footer = await waitFor(browser, () => browser.execute(
        () => document.querySelector('.calendar__footer-lunar')?.textContent,
      ), 'the footer shows no lunar line', LOADED_WITHIN_MS);
      assertEqual(footer, LINE[language], 'footer');
      assertEqual(await clippedTexts(browser), [], 'texts cut');
      await sleep(500);
      await pageShot(browser, `tithi-marks-${language}`);
    });
  });
}

test('the tithi marks come and go with the setting, live, and fit beside the AD days', async () => {
  await withWidget({ fakeTime: TODAY, settings: { showAdInCalendar: true } }, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await openPanel(browser);
    await waitFor(browser, () => browser.execute(() => document.querySelector('.calendar__day[title]') !== null),
      'the days have no lunar titles', LOADED_WITHIN_MS);
    assertEqual(await marks(browser), {}, 'marks while the setting is off');

    await openFromWidget(browser, 'settings');
    const setTithi = async (on) => {
      await switchToLabel(browser, 'settings');
      await browser.execute((want) => {
        const row = [...document.querySelectorAll('label.settings__row--toggle')]
          .find((label) => label.textContent.startsWith('Show tithis in the calendar'));
        const box = row.querySelector('input');
        if (box.checked !== want) box.click();
      }, on);
      await switchToLabel(browser, 'main');
    };

    await setTithi(true);
    const shown = await waitFor(browser, async () => {
      const found = await marks(browser);
      return Object.keys(found).length === 31 && found;
    }, 'the marks did not appear');
    // Baisakh 14 is Amavasya, Baisakh 29 Buddha Purnima; Baisakh 1 Krishna Pratipada.
    assertEqual([shown['1'], shown['14'], shown['29']], ['1', 'calendar__tithi--amavasya', 'calendar__tithi--purnima'], 'marks');
    await waitForGeometry(browser, { width: 248, height: 334 }, 'the panel changed size');
    await sleep(500);
    await pageShot(browser, 'tithi-marks-with-ad-days');
    assertEqual(await clippedTexts(browser), [], 'texts cut');
    const overlaps = (await dayCellBoxes(browser))
      .filter((c) => !boxInside(c.mark, c.box) || boxesMeet(c.mark, c.glyphs) || c.labels.some((l) => boxesMeet(l, c.mark)))
      .map((c) => c.day);
    assertEqual(overlaps, [], 'marks outside their cell, on the BS day or on an AD label');

    await setTithi(false);
    await waitFor(browser, async () => Object.keys(await marks(browser)).length === 0, 'the marks did not go');
  });
});
