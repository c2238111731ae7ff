// @vitest-environment happy-dom
import { cleanup, fireEvent, render, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { Language } from '../bs';
import { MonthCalendarPanel } from './MonthCalendarPanel';

afterEach(cleanup);

// Asoj 2082 (17 September – 17 October 2025) holds Dashain; Kartik 2082 Tihar.
// Noon of Asoj 16 in Nepal is Vijaya Dashami.
const DASHAMI = new Date('2025-10-02T06:15:00Z');
// Asoj 1 in Nepal: Constitution Day is 2 days off, Ghatasthapana 5.
const ASOJ_1 = new Date('2025-09-17T06:15:00Z');

function show(now: Date, language: Language = 'en', showFestivals = true) {
  const panel = (festivals: boolean) => (
    <MonthCalendarPanel now={now} language={language} onClose={() => {}} zone="nepal" showFestivals={festivals} />
  );
  const view = render(panel(showFestivals));
  const $ = (selector: string) => view.container.querySelector(selector);
  const $$ = (selector: string) => [...view.container.querySelectorAll(selector)];
  const day = (text: string) => $$('.calendar__day').find((cell) => cell.firstChild?.textContent === text) as HTMLElement;
  return { $, $$, day, setFestivals: (on: boolean) => view.rerender(panel(on)) };
}

describe('festivals in the calendar panel', () => {
  it.each([
    { language: 'en', days: ['16', '6', '20', '18'], footer: 'Dashain (Vijaya Dashami) · public holiday', title: 'Dashain (Vijaya Dashami)', source: 'Government of Nepal' },
    { language: 'np', days: ['१६', '६', '२०', '१८'], footer: 'दशैं (विजया दशमी) · सार्वजनिक बिदा', title: 'दशैं (विजया दशमी)', source: 'नेपाल सरकार' },
  ] as const)('$language: red holidays and Saturdays, marks, names in titles and the footer', async (row) => {
    const { $, day } = show(DASHAMI, row.language);
    await waitFor(() => expect($('.calendar__footer-festival')?.textContent).toBe(row.footer), { timeout: 15_000 });
    const [dashami, ghatasthapana, kojagrat, saturday] = row.days.map(day);
    expect(dashami.className).toContain('calendar__day--holiday');
    expect(dashami.title.split('\n')[0]).toBe(row.title);
    expect(dashami.querySelector('.calendar__festival--holiday')).not.toBeNull();
    expect(ghatasthapana.className).toContain('calendar__day--holiday');
    // Kojagrat Purnima: a festival, not a public holiday.
    expect(kojagrat.className).not.toContain('calendar__day--holiday');
    expect(kojagrat.querySelector('.calendar__festival')?.className).toBe('calendar__festival');
    // Asoj 18, 2082 is a Saturday: red by its column, with no festival.
    expect(saturday.className).toContain('calendar__day--rest');
    expect(saturday.querySelector('.calendar__festival')).toBeNull();
    expect(($('.calendar__footer-festival') as HTMLElement | null)?.title).toContain(row.source);
  });

  it('tells of the next festival when today has none, and of a hovered day its own', async () => {
    const { $, day } = show(ASOJ_1);
    await waitFor(() => expect($('.calendar__footer-festival')?.textContent).toBe('Constitution Day in 2 days'), {
      timeout: 15_000,
    });
    fireEvent.pointerEnter(day('3'));
    await waitFor(() => expect($('.calendar__footer-festival')?.textContent).toBe('Constitution Day · public holiday'));
    fireEvent.pointerLeave(day('3'));
    // A plain day other than today says nothing of festivals.
    fireEvent.pointerEnter(day('2'));
    await waitFor(() => expect($('.calendar__footer-festival')).toBeNull());
  });

  it('follows the month shown: the footer tells of its first day', async () => {
    const { $ } = show(ASOJ_1);
    fireEvent.click($('[aria-label="Next month"]') as HTMLElement);
    // Kartik 1, 2082 is Dhanteras.
    await waitFor(() => expect($('.calendar__footer-festival')?.textContent).toBe('Dhanteras'), { timeout: 15_000 });
    expect($('.calendar__title-bs')?.textContent).toBe('Kartik 2082');
    expect($('.calendar__title-ad')?.textContent).toBe('Oct – Nov 2025');
  });

  it('shows none while the setting is off, and keeps Saturdays red', async () => {
    const { $, $$, day, setFestivals } = show(DASHAMI, 'en', false);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect($$('.calendar__festival')).toHaveLength(0);
    expect($('.calendar__footer-festival')).toBeNull();
    expect(day('16').className).not.toContain('calendar__day--holiday');
    expect(day('18').className).toContain('calendar__day--rest');
    setFestivals(true);
    await waitFor(() => expect(day('16').className).toContain('calendar__day--holiday'), { timeout: 15_000 });
  });

  it('marks today for a screen reader', () => {
    const { $ } = show(DASHAMI);
    expect($('[aria-current="date"]')?.firstChild?.textContent).toBe('16');
  });
});
