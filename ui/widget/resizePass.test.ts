import { describe, expect, it, vi } from 'vitest';
import { WidgetResizer, type ResizableWindow } from './resizePass';

/** A window the passes move about, with a log of what they asked. */
class FakeWindow implements ResizableWindow {
  scale = 1;
  x = 40;
  y = 500;
  width = 220;
  height = 86;
  workAreaTop: number | null = 0;
  monitorError: Error | null = null;
  failing: string | null = null;
  readonly steps: string[] = [];
  /** Resolvers of setSize calls held back by `holdSize`. */
  private held: (() => void)[] = [];
  holdSize = false;

  private step(name: string): void {
    this.steps.push(name);
    if (this.failing === name) throw new Error(`${name} failed`);
  }
  async scaleFactor() {
    this.step('scaleFactor');
    return this.scale;
  }
  async outerPosition() {
    this.step('outerPosition');
    return { x: this.x, y: this.y };
  }
  async setSize(width: number, height: number) {
    this.step(`setSize ${width}x${height}`);
    if (this.failing === 'setSize') throw new Error('setSize failed');
    if (this.holdSize) await new Promise<void>((resolve) => this.held.push(resolve));
    this.width = width;
    this.height = height;
  }
  async setPosition(x: number, y: number) {
    this.step(`setPosition ${x},${y}`);
    if (this.failing === 'setPosition') throw new Error('setPosition failed');
    this.x = x;
    this.y = y;
  }
  async currentMonitor() {
    this.step('currentMonitor');
    if (this.monitorError) throw this.monitorError;
    return this.workAreaTop === null ? null : { workArea: { position: { y: this.workAreaTop } } };
  }
  async keepMoves(keep: boolean) {
    this.step(`keepMoves ${keep}`);
  }
  release(): void {
    for (const resolve of this.held.splice(0)) resolve();
  }
}

function setup(win = new FakeWindow()) {
  const log = vi.fn();
  const sides: boolean[] = [];
  const resizer = new WidgetResizer(() => win, log, (below) => sides.push(below));
  const pass = (expanded: boolean, layout = 'default', showWeekday = false) =>
    resizer.request({ layout, showWeekday, expanded });
  return { win, log, resizer, pass, sides };
}

describe('WidgetResizer', () => {
  it('opens the panel upwards and closes it back to where it was', async () => {
    const { win, resizer, pass } = setup();
    await pass(false);
    expect([win.width, win.height, win.y]).toEqual([220, 86, 500]);
    await pass(true);
    expect([win.width, win.height, win.x, win.y]).toEqual([248, 406, 40, 180]);
    expect(resizer.liftOffset).toBe(320);
    await pass(false);
    expect([win.width, win.height, win.y]).toEqual([220, 86, 500]);
    expect(resizer.liftOffset).toBe(0);
  });

  it('stops keeping moves while the panel is open and sets the size before the position', async () => {
    const { win, pass } = setup();
    await pass(true);
    expect(win.steps).toEqual([
      'keepMoves false', 'scaleFactor', 'outerPosition', 'currentMonitor', 'setSize 248x406', 'setPosition 40,180',
    ]);
    win.steps.length = 0;
    await pass(false);
    expect(win.steps.at(-1)).toBe('keepMoves true');
    expect(win.steps.filter((s) => s.startsWith('keepMoves'))).toEqual(['keepMoves true']);
  });

  it('opens downward without moving when there is no room above, and closes in place', async () => {
    const { win, resizer, pass, sides } = setup();
    win.scale = 1.5;
    win.y = 100;
    await pass(true);
    expect([win.height, win.y]).toEqual([406, 100]);
    expect(resizer.liftOffset).toBe(0);
    await pass(false);
    expect(win.y).toBe(100);
    expect(sides).toEqual([true, false]);
  });

  it('tells on which side the panel goes before the window grows', async () => {
    const win = new FakeWindow();
    const order: string[] = [];
    const resizer = new WidgetResizer(() => win, vi.fn(), (below) => order.push(`side ${below} at ${win.steps.length}`));
    await resizer.request({ layout: 'default', showWeekday: false, expanded: true });
    expect(order).toEqual(['side false at 4']);
    expect(win.steps[4]).toBe('setSize 248x406');
  });

  it('a failing keepMoves is logged and the pass still runs', async () => {
    const { win, log, pass } = setup();
    win.failing = 'keepMoves false';
    await pass(true);
    expect(log).toHaveBeenCalledWith('[widget] keeping the position failed:', expect.any(Error));
    expect(win.y).toBe(180);
  });

  it('closes relative to wherever the window was dragged meanwhile', async () => {
    const { win, pass } = setup();
    await pass(true);
    win.x = 900;
    win.y = 600;
    await pass(false);
    expect([win.x, win.y]).toEqual([900, 920]);
  });

  it('keeps the top when the layout changes while open', async () => {
    const { win, resizer, pass } = setup();
    await pass(true);
    await pass(true, 'horizontal', true);
    expect([win.width, win.height, win.y]).toEqual([374, 360, 180]);
    expect(resizer.liftOffset).toBe(320);
  });

  it('moves a window that starts above the work area down, with a negative offset', async () => {
    const { win, resizer, pass } = setup();
    win.y = 10;
    win.workAreaTop = 40;
    await pass(false);
    expect(win.y).toBe(40);
    expect(resizer.liftOffset).toBe(-30);
  });

  it('treats a missing monitor as a work area at 0', async () => {
    const { win, pass } = setup();
    win.y = 100;
    win.workAreaTop = null;
    await pass(true);
    expect(win.y).toBe(100);
  });

  it('logs a failed monitor lookup and still resizes and moves, without the clamp', async () => {
    const { win, log, resizer, pass } = setup();
    const error = new Error('no monitor');
    win.y = 100;
    win.monitorError = error;
    await pass(true);
    expect(log).toHaveBeenCalledWith('[widget] monitor lookup failed, skipping the clamp:', error);
    expect([win.width, win.height, win.y]).toEqual([248, 406, -220]);
    expect(resizer.liftOffset).toBe(320);
  });

  it.each(['scaleFactor', 'outerPosition', 'setSize', 'setPosition'])(
    'a failing %s ends the pass, logged, with the offset unchanged',
    async (step) => {
      const { win, log, resizer, pass } = setup();
      win.failing = step;
      await pass(true);
      expect(log).toHaveBeenCalledWith('[widget] resize failed:', expect.any(Error));
      expect(resizer.liftOffset).toBe(0);
      expect(win.y).toBe(500);
      // A later pass works again.
      win.failing = null;
      await pass(true);
      expect(win.y).toBe(180);
    },
  );

  it('logs a window that cannot be reached as a failed pass', async () => {
    const log = vi.fn();
    const resizer = new WidgetResizer(() => {
      throw new Error('host bridge unavailable');
    }, log);
    await expect(resizer.request({ layout: 'default', showWeekday: false, expanded: true })).resolves.toBeUndefined();
    expect(log).toHaveBeenCalledWith('[widget] resize failed:', expect.any(Error));
  });

  it('runs passes one at a time in trigger order, each reading the position when its turn comes', async () => {
    const { win, pass } = setup();
    win.holdSize = true;
    const opening = pass(true);
    const closing = pass(false);
    await vi.waitFor(() => expect(win.steps).toContain('setSize 248x406'));
    // The second pass has not started while the first waits for the shell.
    expect(win.steps.filter((s) => s === 'outerPosition')).toHaveLength(1);
    win.holdSize = false;
    win.release();
    await Promise.all([opening, closing]);
    expect(win.steps.filter((s) => s.startsWith('set'))).toEqual([
      'setSize 248x406',
      'setPosition 40,180',
      'setSize 220x86',
      'setPosition 40,500',
    ]);
  });

  it('starts no queued pass after disposal', async () => {
    const { win, resizer, pass } = setup();
    win.holdSize = true;
    const first = pass(true);
    const second = pass(false);
    await vi.waitFor(() => expect(win.steps).toContain('setSize 248x406'));
    resizer.dispose();
    win.holdSize = false;
    win.release();
    await Promise.all([first, second]);
    expect(win.steps.filter((s) => s.startsWith('setSize'))).toEqual(['setSize 248x406']);
  });
});
