import { panelLift, panelPlace, targetWindowSize } from './windowSize';

/** What a resize pass needs of the widget's own window. */
export interface ResizableWindow {
  scaleFactor(): Promise<number>;
  /** Top-left corner of the frame, physical pixels. */
  outerPosition(): Promise<{ x: number; y: number }>;
  /** Logical pixels. */
  setSize(width: number, height: number): Promise<void>;
  /** Physical pixels. */
  setPosition(x: number, y: number): Promise<void>;
  currentMonitor(): Promise<{ workArea: { position: { y: number } } } | null>;
  /** Whether the host keeps the window's moves as the place the user chose. */
  keepMoves(keep: boolean): Promise<void>;
}

export interface ResizeRequest {
  layout: string;
  showWeekday: boolean;
  expanded: boolean;
  /** The desktop's text scale (1 when unknown). */
  textScale?: number;
}

type Log = (message: string, error: unknown) => void;
/** Told, before the window grows, on which side of the bar the panel goes. */
type PanelSide = (below: boolean) => void;

/**
 * Runs resize passes one at a time, in the order they were asked for; each
 * pass reads the window's position only when its turn comes. Keeps the lift
 * offset: the net physical pixels earlier passes moved the window up, so that
 * closing the panel moves it back down by what opening took.
 */
export class WidgetResizer {
  private offset = 0;
  private tail: Promise<void> = Promise.resolve();
  private disposed = false;

  constructor(
    private readonly windowOf: () => ResizableWindow,
    private readonly log: Log = (message, error) => console.error(message, error),
    private readonly onPanelSide: PanelSide = () => {},
  ) {}

  get liftOffset(): number {
    return this.offset;
  }

  /** Queues a pass; the promise settles when that pass has ended (it never rejects). */
  request(request: ResizeRequest): Promise<void> {
    const pass = this.tail.then(() => (this.disposed ? undefined : this.run(request)));
    this.tail = pass;
    return pass;
  }

  /** Passes still queued do not start; one under way finishes. */
  dispose(): void {
    this.disposed = true;
  }

  private async run({ layout, showWeekday, expanded, textScale = 1 }: ResizeRequest): Promise<void> {
    try {
      const target = targetWindowSize(layout, showWeekday, expanded, textScale);
      const win = this.windowOf();
      // Moves made for the panel are not where the user put the widget.
      if (expanded) await this.keepMoves(win, false);
      const scale = await win.scaleFactor();
      const { x, y } = await win.outerPosition();
      const lift = expanded ? panelLift(scale, textScale) : 0;
      const { top, below } = panelPlace(y, lift, this.offset, await this.workAreaTop(win));
      this.onPanelSide(below);
      await win.setSize(target.width, target.height);
      await win.setPosition(x, top);
      this.offset += y - top;
      if (!expanded) await this.keepMoves(win, true);
    } catch (error) {
      this.log('[widget] resize failed:', error);
    }
  }

  private async keepMoves(win: ResizableWindow, keep: boolean): Promise<void> {
    try {
      await win.keepMoves(keep);
    } catch (error) {
      this.log('[widget] keeping the position failed:', error);
    }
  }

  /** Work-area top, 0 without a monitor, null when the lookup failed (no clamp). */
  private async workAreaTop(win: ResizableWindow): Promise<number | null> {
    try {
      const monitor = await win.currentMonitor();
      return monitor ? monitor.workArea.position.y : 0;
    } catch (error) {
      this.log('[widget] monitor lookup failed, skipping the clamp:', error);
      return null;
    }
  }
}
