import { useEffect, useState } from 'preact/hooks';
import { festivalsOfBsYear } from './festivalsOfBsYear';
import type { FestivalDay } from './types';

const NONE: readonly FestivalDay[] = Object.freeze([]);

/**
 * The festivals of the BS years asked for, in day order, once reckoned; empty
 * until then, when `enabled` is false, and for a year outside the table.
 */
export function useFestivals(years: readonly number[], enabled = true): readonly FestivalDay[] {
  const [days, setDays] = useState(NONE);
  const wanted = enabled ? [...new Set(years)].sort((a, b) => a - b).join(' ') : '';
  useEffect(() => {
    if (wanted === '') {
      setDays(NONE);
      return undefined;
    }
    let live = true;
    const list = wanted.split(' ').map(Number);
    Promise.all(list.map((year) => festivalsOfBsYear(year).catch(() => [] as FestivalDay[]))).then(
      (found) => {
        if (live) setDays(found.flat());
      },
      (error: unknown) => {
        if (!live) return;
        console.error('[festivals] could not reckon the festivals:', error);
        setDays(NONE);
      },
    );
    return () => {
      live = false;
    };
  }, [wanted]);
  return days;
}

/** The festivals by day key. */
export function festivalsByDay(days: readonly FestivalDay[]): ReadonlyMap<string, readonly FestivalDay[]> {
  const map = new Map<string, FestivalDay[]>();
  for (const day of days) {
    const list = map.get(day.day);
    if (list) list.push(day);
    else map.set(day.day, [day]);
  }
  return map;
}

/** The first festival after `dayKey` and how many days away it is, or null. */
export function nextFestival(days: readonly FestivalDay[], dayKey: string): { id: string; daysAway: number } | null {
  const next = days.find((day) => day.day > dayKey);
  if (!next) return null;
  const daysAway = Math.round((Date.parse(next.day) - Date.parse(dayKey)) / 86_400_000);
  return { id: next.id, daysAway };
}
