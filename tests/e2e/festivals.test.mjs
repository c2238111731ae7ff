// Festivals and holidays in the calendar panel on the real binary, on Vijaya
// Dashami 2082 (2025-10-02, Asoj 16) in Kathmandu. Screenshots of the crowded
// month (AD days, tithi marks, festivals and task dots all on) land in
// $VELMORANE_E2E_SHOTS when it is set.
import { setTimeout as sleep } from 'node:timers/promises';
import { assert, assertEqual, openFromWidget, switchToLabel, test, waitFor } from './harness.mjs';
import { boxesMeet, boxInside, clickOn, clippedTexts, pageShot, parkPointer, waitForGeometry, withWidget } from './lib-widget.mjs';

const TODAY = '2025-10-02 10:00:00';
const ZONE = 'Asia/Kathmandu';
const LOADED_WITHIN_MS = 30_000;

function task(title, endDate) {
  return {
    id: `e2e-${title}`,
    title,
    endDate,
    completed: false,
    completedAt: null,
    createdAt: '2025-09-01T08:00:00.000Z',
    transferCount: 0,
  };
}

// Dots on the days with the most marks: today (Dashami), Kojagrat Purnima, the AD 1st.
const TASKS = [task('today', '2025-10-02'), task('purnima', '2025-10-06'), task('first', '2025-10-01')];

async function openPanel(browser) {
  await clickOn(browser, '.widget__date');
  await waitForGeometry(browser, { width: 248, height: 406 }, 'the panel did not open');
  parkPointer();
}

/** What the panel shows of each day: its colour, marks and their boxes, and the smallest text size. */
function cells(browser) {
  return browser.execute(() => {
    const rect = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    return [...document.querySelectorAll('.calendar__day')].map((cell) => {
      const range = document.createRange();
      range.selectNodeContents(cell.firstChild);
      const day = range.getBoundingClientRect();
      const marks = [...cell.querySelectorAll('.calendar__tithi, .calendar__ad, .calendar__ad-month, .calendar__festival, .calendar__dot')];
      return {
        day: cell.firstChild.textContent,
        color: getComputedStyle(cell).color,
        holiday: cell.classList.contains('calendar__day--holiday'),
        rest: cell.classList.contains('calendar__day--rest'),
        festival: cell.querySelector('.calendar__festival') !== null,
        title: cell.title,
        box: rect(cell),
        glyphs: { left: day.left, right: day.right, top: day.top + day.height * 0.2, bottom: day.bottom - day.height * 0.2 },
        marks: marks.map((mark) => ({
          name: mark.className,
          ...rect(mark),
          size: mark.textContent.trim() === '' ? null : Number.parseFloat(getComputedStyle(mark).fontSize),
        })),
      };
    });
  });
}

function problemsOf(shown) {
  const problems = [];
  for (const cell of shown) {
    for (const [i, mark] of cell.marks.entries()) {
      if (!boxInside(mark, cell.box)) problems.push(`${cell.day}: ${mark.name} outside its cell`);
      if (boxesMeet(mark, cell.glyphs)) problems.push(`${cell.day}: ${mark.name} on the BS day`);
      if (mark.size !== null && mark.size < 9) problems.push(`${cell.day}: ${mark.name} at ${mark.size}px`);
      for (const other of cell.marks.slice(i + 1)) {
        if (boxesMeet(mark, other)) problems.push(`${cell.day}: ${mark.name} on ${other.name}`);
      }
    }
  }
  return problems;
}

for (const [language, nepaliDisplay, footer, dashami] of [
  ['en', false, 'Dashain (Vijaya Dashami) · public holiday', '16'],
  ['np', true, 'दशैं (विजया दशमी) · सार्वजनिक बिदा', '१६'],
]) {
  test(`${language}: red Saturdays and holidays, festival marks and names, and nothing crowded or under 9 px`, async () => {
    const settings = { nepaliDisplay, showAdInCalendar: true, showTithiInCalendar: true };
    await withWidget({ fakeTime: TODAY, timeZone: ZONE, settings, tasks: TASKS }, async (browser) => {
      await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
      await openPanel(browser);
      const shown = await waitFor(browser, async () => {
        const found = await cells(browser);
        return found.some((cell) => cell.festival) && found.some((cell) => cell.marks.some((m) => m.name.includes('tithi'))) && found;
      }, 'no festival marks or tithis', LOADED_WITHIN_MS);
      const text = await browser.execute(() => document.querySelector('.calendar__footer-festival')?.textContent);
      assertEqual(text, footer, 'footer');

      const today = shown.find((cell) => cell.day === dashami);
      assert(today.holiday && today.festival, 'Vijaya Dashami is a marked holiday');
      const saturdays = shown.filter((cell) => cell.rest);
      const working = shown.find((cell) => !cell.rest && !cell.holiday);
      assert(saturdays.length >= 4, 'Saturdays');
      for (const cell of [...saturdays, today]) assertEqual(cell.color, saturdays[0].color, `red of ${cell.day}`);
      assert(working.color !== saturdays[0].color, 'a working day is not red');
      const header = await browser.execute(() =>
        [...document.querySelectorAll('.calendar__weekday')].map((w) => getComputedStyle(w).color));
      assertEqual(header[6], saturdays[0].color, "Saturday's name");
      assert(header[0] !== header[6], "Sunday's name is not red");

      assertEqual(problemsOf(shown), [], 'marks overlapping, outside their cell or under 9 px');
      const smallest = await browser.execute(() =>
        Math.min(...[...document.querySelectorAll('.calendar__weekday, .calendar__title-ad')]
          .map((e) => Number.parseFloat(getComputedStyle(e).fontSize))));
      assert(smallest >= 9, `weekday names and the AD span at ${smallest}px`);
      assertEqual(await clippedTexts(browser), [], 'texts cut');
      await sleep(500);
      await pageShot(browser, `festivals-${language}`);
    });
  });
}

test('the setting hides the festivals, live, and Saturdays stay red', async () => {
  await withWidget({ fakeTime: TODAY, timeZone: ZONE, settings: { showFestivals: false } }, async (browser) => {
    await waitForGeometry(browser, { width: 220, height: 86 }, 'start');
    await openPanel(browser);
    await sleep(1000);
    let shown = await cells(browser);
    assertEqual(shown.filter((cell) => cell.festival || cell.holiday).map((cell) => cell.day), [], 'festivals while off');
    assert(shown.some((cell) => cell.rest), 'Saturdays');

    await openFromWidget(browser, 'settings');
    await switchToLabel(browser, 'settings');
    await browser.execute(() => {
      const row = [...document.querySelectorAll('label.settings__row--toggle')]
        .find((label) => label.textContent.startsWith('Show festivals and holidays'));
      row.querySelector('input').click();
    });
    await switchToLabel(browser, 'main');
    shown = await waitFor(browser, async () => {
      const found = await cells(browser);
      return found.some((cell) => cell.holiday) && found;
    }, 'the festivals did not come', LOADED_WITHIN_MS);
    assert(shown.find((cell) => cell.day === '16').title.startsWith('Dashain (Vijaya Dashami)'), "Dashami's title");
  });
});
