import type { DesktopNotice } from '../shell';
import { dayKeyFromDate, type DayKey, type Task } from '../tasks';
import { reminderNotice } from './notice';
import type { ClockZone } from '../zone';
import { isReminderDue, msUntilNextReminder, reminderDay } from './schedule';

export interface ReminderHost {
  /** The open list, or null while it is still loading. */
  tasks: () => readonly Task[] | null;
  /** The day the reminder was last shown, as stored; null when never. */
  readShownOn: () => Promise<DayKey | null>;
  storeShownOn: (day: DayKey) => Promise<void>;
  /** Whether the desktop showed it. */
  show: (notice: DesktopNotice) => Promise<boolean>;
}

/**
 * Shows the day's reminder of tasks due once, at its time or at the first
 * look after it (a start, a resume, a clock change, a new time). A day whose
 * look found nothing due, or found no place to show it, is not looked at
 * again at the same time; a change of time looks again.
 */
export class DailyReminder {
  private remindAt: string | null | undefined;
  /** The clock the widget shows, which the reminder's time is read on. */
  private zone: ClockZone = 'local';
  private timer: ReturnType<typeof setTimeout> | undefined;
  /** Undefined until read from the store. */
  private shownOn: DayKey | null | undefined;
  private lookedAt = '';
  private queue: Promise<void> = Promise.resolve();
  private stopped = false;

  constructor(private readonly host: ReminderHost) {}

  /**
   * The stored time, or null when the reminder is off, on the clock the
   * widget shows. Arms the timer and looks at once.
   */
  setTime(remindAt: string | null, zone: ClockZone = 'local'): void {
    if (remindAt === this.remindAt && zone === this.zone) return;
    this.remindAt = remindAt;
    this.zone = zone;
    this.arm();
    void this.look();
  }

  /** The wall clock may have moved (resume, clock step, new zone): arm again and look. */
  clockChanged(): void {
    this.arm();
    void this.look();
  }

  /** One look, after those already asked for; resolves once it is done. */
  look(): Promise<void> {
    this.queue = this.queue
      .then(() => this.lookNow())
      .catch((error: unknown) => console.error('[reminder] failed:', error));
    return this.queue;
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.timer);
  }

  private arm(): void {
    clearTimeout(this.timer);
    const remindAt = this.remindAt;
    if (this.stopped || remindAt === null || remindAt === undefined) return;
    this.timer = setTimeout(() => {
      this.arm();
      void this.look();
    }, msUntilNextReminder(new Date(), remindAt, this.zone));
  }

  private async lookNow(): Promise<void> {
    const remindAt = this.remindAt;
    const tasks = this.host.tasks();
    if (this.stopped || remindAt === undefined || tasks === null) return;
    const now = new Date();
    if (this.shownOn === undefined) this.shownOn = await this.readShownOn();
    const zone = this.zone;
    if (!isReminderDue(now, remindAt, this.shownOn, zone)) return;
    const today = reminderDay(now, zone);
    const look = `${today} ${remindAt} ${zone}`;
    if (this.lookedAt === look) return;
    this.lookedAt = look;
    // Tasks are due by the computer's own day, as the bell and the tasks window count them.
    const notice = reminderNotice(tasks, dayKeyFromDate(now));
    if (!notice || !(await this.host.show(notice))) return;
    this.shownOn = today;
    await this.host.storeShownOn(today);
  }

  private async readShownOn(): Promise<DayKey | null> {
    try {
      return await this.host.readShownOn();
    } catch (error) {
      console.error('[reminder] reading the day last shown failed:', error);
      return null;
    }
  }
}
