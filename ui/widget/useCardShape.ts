import { useEffect } from 'preact/hooks';
import type { RefObject } from 'preact';
import { getCurrentWindow, type WindowShape } from '../shell';
import { cardShape, sameShape } from './cardShape';

/**
 * Tells the host the card's shape, and again whenever the card's size
 * changes (the panel, another layout, a new text size or zoom), so that
 * clicks on the window's see-through corners reach what is behind it.
 */
export function useCardShape(card: RefObject<HTMLElement>): void {
  useEffect(() => {
    const element = card.current;
    if (!element) return;
    let told: WindowShape | null = null;
    const measure = () => {
      const style = getComputedStyle(element);
      const shape = cardShape(
        element.getBoundingClientRect(),
        [style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomRightRadius, style.borderBottomLeftRadius],
        { width: window.innerWidth, height: window.innerHeight },
      );
      if (sameShape(told, shape)) return;
      told = shape;
      void (async () => {
        try {
          await getCurrentWindow().setShape(shape);
        } catch (error) {
          told = null;
          console.error('[widget] shape not taken:', error);
        }
      })();
    };
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(element);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [card]);
}
