import { dayKeyFromDate, type DayKey } from '../tasks';

/** The local moment of a "HH:MM" time on the calendar day of `day`. */
function momentOn(day: Date, remindAt: string, dayOffset = 0): Date {
  const [hours, minutes] = remindAt.split(':').map(Number);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + dayOffset, hours, minutes);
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
export function isReminderDue(now: Date, remindAt: string | null, shownOn: DayKey | null): boolean {
  if (remindAt === null) return false;
  const today = dayKeyFromDate(now);
  const trustedUntil = dayKeyFromDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() + TRUSTED_DAYS_AHEAD));
  const shownSince = shownOn !== null && shownOn >= today && shownOn <= trustedUntil;
  return !shownSince && now.getTime() >= momentOn(now, remindAt).getTime();
}

/** Milliseconds from `now` to the next time the reminder's time comes: today's, else tomorrow's. */
export function msUntilNextReminder(now: Date, remindAt: string): number {
  const today = momentOn(now, remindAt);
  const next = today.getTime() > now.getTime() ? today : momentOn(now, remindAt, 1);
  return next.getTime() - now.getTime();
}
