import { useEffect } from 'preact/hooks';
import { zoomAfterKey } from './zoomLevel';

/**
 * Ctrl + plus, minus and 0 zoom the page, as in a browser: the host's web
 * view has no zoom keys of its own. The layout reflows at every step.
 */
export function useZoomKeys(): void {
  useEffect(() => {
    let zoom = 1;
    const onKey = (event: KeyboardEvent) => {
      if (!event.ctrlKey || event.altKey || event.metaKey) return;
      const next = zoomAfterKey(event.key, zoom);
      if (next === undefined) return;
      event.preventDefault();
      zoom = next;
      document.documentElement.style.setProperty('zoom', String(zoom));
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.documentElement.style.removeProperty('zoom');
    };
  }, []);
}
