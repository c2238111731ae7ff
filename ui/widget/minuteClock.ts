/** The timer functions the clock uses; tests and views may pass their own. */
export interface ClockTimers {
  now(): Date;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

// Looked up at call time so that fake timers installed later are used.
const systemTimers: ClockTimers = {
  now: () => new Date(),
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** Milliseconds from a moment to 25 ms after the next minute boundary. */
export function msUntilNextMinute(now: Date): number {
  return 60_000 - (now.getSeconds() * 1000 + now.getMilliseconds()) + 25;
}

/**
 * The widget's sense of the present: `now` is read on start and again 25 ms
 * after every minute boundary, with exactly one timer pending while running.
 */
export class MinuteClock {
  private current: Date;
  private pending: unknown = undefined;
  private running = false;

  constructor(
    private readonly onTick: (now: Date) => void,
    private readonly timers: ClockTimers = systemTimers,
  ) {
    this.current = timers.now();
  }

  /** The moment as last read. */
  get now(): Date {
    return this.current;
  }

  get isRunning(): boolean {
    return this.running;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.tick();
  }

  /**
   * Reads the time again at once and arms the one timer afresh, for when the
   * wall clock moved under a pending timer (resume, clock step, new zone).
   */
  refresh(): void {
    if (!this.running) return;
    if (this.pending !== undefined) this.timers.clearTimeout(this.pending);
    this.tick();
  }

  stop(): void {
    this.running = false;
    if (this.pending !== undefined) this.timers.clearTimeout(this.pending);
    this.pending = undefined;
  }

  // A timer that fires early reads a moment still in the old minute and
  // simply re-arms for the same boundary.
  private readonly tick = (): void => {
    this.pending = undefined;
    const now = this.timers.now();
    this.current = now;
    this.pending = this.timers.setTimeout(this.tick, msUntilNextMinute(now));
    this.onTick(now);
  };
}
