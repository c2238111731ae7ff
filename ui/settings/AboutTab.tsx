import { ExternalLink } from './ExternalLink';
import { DEVELOPER, mailtoLink, whatsappLink } from './developer';
import { shortenLink } from './shortenLink';
import '../styles/settings-about.css';

const ABOUT_LEAD =
  'Velmorane is a small always-on-top desk widget for the Nepali calendar. It shows today’s Bikram Sambat date beside the clock, opens a full BS month view when the date is clicked, counts the hour out on a bell, and keeps a task list whose deadlines tint the bell — so a missed one is visible without opening anything.';
const ABOUT_NOTE =
  'Found a bug, or is something you would use every day missing? Write to the email above — bug reports and feature requests are equally welcome.';

/**
 * The About tab: what the program is, its version and how to reach the
 * developer. `offline` is the platform's wording of the offline paragraph.
 */
export function AboutTab({ version, offline }: { version: string; offline: string }) {
  return (
    <section class="settings__section settings__about">
      {[ABOUT_LEAD, offline].map((text) => (
        <p key={text} class="settings__about-lead">
          {text}
        </p>
      ))}
      <h2 class="settings__section-title">Application</h2>
      <dl class="settings__about-list">
        <dt>Name</dt>
        <dd>Velmorane</dd>
        <dt>Version</dt>
        <dd>{version || '…'}</dd>
      </dl>
      <h2 class="settings__section-title">Developer</h2>
      <dl class="settings__about-list">
        <dt>Name</dt>
        <dd>{DEVELOPER.name}</dd>
        <dt>Website</dt>
        <dd>
          <ExternalLink href={DEVELOPER.website} text={shortenLink(DEVELOPER.website)} />
        </dd>
        <dt>WhatsApp</dt>
        <dd>
          <ExternalLink href={whatsappLink(DEVELOPER.whatsapp)} text={DEVELOPER.whatsapp} />
        </dd>
        <dt>LinkedIn</dt>
        <dd>
          <ExternalLink href={DEVELOPER.linkedin} text={shortenLink(DEVELOPER.linkedin)} />
        </dd>
        <dt>Email</dt>
        <dd>
          <ExternalLink href={mailtoLink(DEVELOPER.email)} text={DEVELOPER.email} />
        </dd>
      </dl>
      <p class="settings__about-note">{ABOUT_NOTE}</p>
    </section>
  );
}
