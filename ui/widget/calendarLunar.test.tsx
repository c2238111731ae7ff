// @vitest-environment happy-dom
import { cleanup, fireEvent, render, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { Language } from '../bs';
import { MonthCalendarPanel } from './MonthCalendarPanel';

afterEach(cleanup);

// BS 2082 Baisakh 1 is AD 2025-04-14: Chaitra Krishna Pratipada. The month
// holds Vaishakha's Amavasya (Baisakh 14) and Buddha Purnima (Baisakh 29).
const NOW = new Date('2025-04-14T04:45:00Z');

function show(language: Language, showTithi: boolean) {
  const panel = (tithi: boolean) => (
    <MonthCalendarPanel now={NOW} language={language} onClose={() => {}} showTithi={tithi} zone="nepal" />
  );
  const view = render(panel(showTithi));
  const $ = (selector: string) => view.container.querySelector(selector);
  const $$ = (selector: string) => [...view.container.querySelectorAll(selector)];
  const day = (text: string) => $$('.calendar__day').find((cell) => cell.firstChild?.textContent === text) as HTMLElement;
  return { $, $$, day, setTithi: (tithi: boolean) => view.rerender(panel(tithi)) };
}

describe('the lunar day in the calendar panel', () => {
  it.each([
    {
      language: 'en',
      days: ['1', '14', '29'],
      footer: 'Krishna Pratipada until 06:59 · NS 1145 Chaula Ga 1',
      title: 'New Year\nChaitra Krishna Pratipada',
      hovered: ['Monday · 12 May 2025', 'Purnima until 21:37 · NS 1145 Bachhala Thwa 15'],
      mark: '1',
    },
    {
      language: 'np',
      days: ['१', '१४', '२९'],
      footer: 'कृष्ण प्रतिपदा ०६:५९ सम्म · नेपाल संवत ११४५ चौला गा १',
      title: 'नयाँ वर्ष\nचैत्र कृष्ण प्रतिपदा',
      hovered: ['सोमबार · 12 May 2025', 'पूर्णिमा २१:३७ सम्म · नेपाल संवत ११४५ बछला थ्व १५'],
      mark: '१',
    },
  ] as const)('$language: today in the footer, each day in its title, a hovered day in the footer', async (row) => {
    const { $, day } = show(row.language, false);
    // The first answer waits for the reckoning to load.
    await waitFor(() => expect($('.calendar__footer-lunar')?.textContent).toBe(row.footer), { timeout: 15_000 });
    const [today, amavasya, purnima] = row.days.map(day);
    expect(today.title).toBe(row.title);
    // No marks while the setting is off.
    expect($('.calendar__tithi')).toBeNull();

    fireEvent.pointerEnter(purnima);
    await waitFor(() =>
      expect([$('.calendar__footer-date')?.textContent, $('.calendar__footer-lunar')?.textContent]).toEqual(row.hovered),
    );
    fireEvent.pointerLeave(purnima);
    await waitFor(() => expect($('.calendar__footer-lunar')?.textContent).toBe(row.footer));
    expect(amavasya.title).toMatch(row.language === 'en' ? /Amavasya$/ : /औंसी$/);
  });

  it('marks each cell while the setting is on, Purnima and Amavasya as moons, and drops the marks when it goes off', async () => {
    const { $$, day, setTithi } = show('en', true);
    await waitFor(() => expect($$('.calendar__tithi')).toHaveLength(31), { timeout: 15_000 });
    expect(day('1').querySelector('.calendar__tithi')?.textContent).toBe('1');
    expect(day('14').querySelector('.calendar__tithi')?.className).toBe('calendar__tithi calendar__tithi--amavasya');
    expect(day('29').querySelector('.calendar__tithi')?.className).toBe('calendar__tithi calendar__tithi--purnima');
    expect($$('.calendar__tithi--purnima, .calendar__tithi--amavasya')).toHaveLength(2);
    // The BS day stays the cell's first text.
    expect(day('29').firstChild?.textContent).toBe('29');

    setTithi(false);
    await waitFor(() => expect($$('.calendar__tithi')).toHaveLength(0));
    setTithi(true);
    await waitFor(() => expect($$('.calendar__tithi')).toHaveLength(31));
  });
});
