import { openExternal } from '../shell';

/** A link that opens in the user's default program instead of this web view. */
export function ExternalLink({ href, text }: { href: string; text?: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    openExternal(href).catch((error: unknown) => console.error('[about] could not open link:', error));
  };
  return (
    <a class="settings__link" href={href} onClick={open}>
      {text ?? href}
    </a>
  );
}
