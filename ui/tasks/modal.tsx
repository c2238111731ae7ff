import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [href], [tabindex]:not([tabindex="-1"])';

/** The focusable elements of a card, in Tab order, leaving out those in an inert part. */
function focusables(card: HTMLElement): HTMLElement[] {
  return [...card.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => !element.closest('[inert]'));
}

/**
 * Where the focus goes when what had it is gone (a deleted task's row): the
 * list's current row, else the title field, so it never drops to the page body.
 */
export function focusFallback(): void {
  const target =
    document.querySelector<HTMLElement>('.tasks__list li[tabindex="0"]') ??
    document.querySelector<HTMLElement>('.tasks__form input');
  target?.focus();
}

/** Gives the focus back to `element` once the page has settled, or to the fallback. */
export function returnFocus(element: Element | null): void {
  setTimeout(() => {
    if (element instanceof HTMLElement && element.isConnected && !element.closest('[inert]')) element.focus();
    else focusFallback();
  }, 0);
}

/**
 * A modal card over the window: it takes the focus when it opens, keeps Tab
 * inside it, and gives the focus back to what had it when it closes. The
 * window makes what is behind it inert.
 */
export function Modal(props: {
  label?: string;
  labelledBy?: string;
  overlayClass?: string;
  cardClass?: string;
  inert?: boolean;
  /** The element to focus first; the card's first control when absent. */
  initialFocus?: { current: HTMLElement | null };
  onDismiss: () => void;
  children: ComponentChildren;
}) {
  const card = useRef<HTMLDivElement>(null);
  const { initialFocus } = props;
  // Taken while the card first renders: once it is on screen the page behind is
  // inert and what had the focus has lost it.
  const opener = useRef<Element | null>(typeof document === 'undefined' ? null : document.activeElement);
  useEffect(() => {
    const element = card.current;
    if (element) (initialFocus?.current ?? focusables(element)[0] ?? element).focus();
    const back = opener.current;
    return () => returnFocus(back);
  }, [initialFocus]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Tab' || !card.current) return;
    const all = focusables(card.current);
    if (all.length === 0) return;
    const first = all[0];
    const last = all[all.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !card.current.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !card.current.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div class={`modal ${props.overlayClass ?? ''}`} role="presentation" inert={props.inert} onClick={props.onDismiss}>
      <div
        ref={card}
        class={`modal__card ${props.cardClass ?? ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={props.label}
        aria-labelledby={props.labelledBy}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        onClick={(event) => event.stopPropagation()}
      >
        {props.children}
      </div>
    </div>
  );
}
