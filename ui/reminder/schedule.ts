import { dayKeyFromDate, type DayKey } from '../tasks';
import { NEPAL_OFFSET_MINUTES, nepalWallClock, type ClockZone } from '../zone';

/**
 * The moment a "HH:MM" time comes on the clock the widget shows (`zone`), on
 * that clock's calendar day of `day`, moved by `dayOffset` days.
 */
function momentOn(day: Date, remindAt: string, zone: ClockZone, dayOffset = 0): Date {
  const [hours, minutes] = remindAt.split(':').map(Number);
  if (zone === 'nepal') {
    // A fixed offset all year: Nepal's wall time is UTC moved on by it.
    const wall = nepalWallClock(day);
    return new Date(Date.UTC(wall.year, wall.month, wall.date + dayOffset, hours, minutes) - NEPAL_OFFSET_MINUTES * 60_000);
  }
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + dayOffset, hours, minutes);
}

/** The day on the clock the widget shows: the reminder comes once a day of it. */
export function reminderDay(now: Date, zone: ClockZone = 'local'): DayKey {
  if (zone === 'local') return dayKeyFromDate(now);
  const wall = nepalWallClock(now);
  return dayKeyFromDate(new Date(wall.year, wall.month, wall.date));
}

// A day shown further ahead than this came from a clock that was wrong, and
// must not silence the reminder until then.
const TRUSTED_DAYS_AHEAD = 2;

/**
 * Whether the reminder is to be shown at `now`: it is on, today's time has
 * come, and it was not shown today or on a later day (a resume or a zone
 * change into the day before, a clock set back), unless that day is so far
 * ahead that the clock must have been wrong.
 */
export function isReminderDue(
  now: Date,
  remindAt: string | null,
  shownOn: DayKey | null,
  zone: ClockZone = 'local',
): boolean {
  if (remindAt === null) return false;
  const today = reminderDay(now, zone);
  const [y, m, d] = today.split('-').map(Number);
  const trustedUntil = dayKeyFromDate(new Date(y, m - 1, d + TRUSTED_DAYS_AHEAD));
  const shownSince = shownOn !== null && shownOn >= today && shownOn <= trustedUntil;
  return !shownSince && now.getTime() >= momentOn(now, remindAt, zone).getTime();
}

/** Milliseconds from `now` to the next time the reminder's time comes: today's, else tomorrow's. */
export function msUntilNextReminder(now: Date, remindAt: string, zone: ClockZone = 'local'): number {
  const today = momentOn(now, remindAt, zone);
  const next = today.getTime() > now.getTime() ? today : momentOn(now, remindAt, zone, 1);
  return next.getTime() - now.getTime();
}
