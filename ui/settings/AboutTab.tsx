import { useEffect, useState } from 'preact/hooks';
import type { Language } from '../bs';
import { dataFolder, openDataFolder } from '../shell';
import { ExternalLink } from './ExternalLink';
import { HOST_NOTICES, PAGE_NOTICES, type Notice } from './notices';
import type { Platform } from './platformTexts';
import { settingsTexts } from './settingsTexts';
import '../styles/settings-about.css';

function Notices({ title, notices }: { title: string; notices: readonly Notice[] }) {
  return (
    <>
      <h3 class="settings__about-subtitle">{title}</h3>
      <ul class="settings__notices" lang="en">
        {notices.map((notice) => (
          <li key={notice.name}>
            <ExternalLink href={notice.home} text={notice.version ? `${notice.name} ${notice.version}` : notice.name} />
            <span class="settings__notice-licence">{notice.licence}</span>
          </li>
        ))}
      </ul>
    </>
  );
}

/**
 * The About tab: what the program is, its version and licence, the works of
 * others it ships, and where the user's data lives, with a button to open it.
 */
export function AboutTab({
  version,
  platform,
  language,
  report,
}: {
  version: string;
  platform: Platform;
  language: Language;
  report: (message: string) => void;
}) {
  const texts = settingsTexts(language);
  const [folder, setFolder] = useState('');
  useEffect(() => {
    let open = true;
    dataFolder().then(
      (path) => open && setFolder(path),
      (error: unknown) => console.error('[about] data folder lookup failed:', error),
    );
    return () => {
      open = false;
    };
  }, []);
  const openFolder = () => {
    openDataFolder().catch((error: unknown) => {
      console.error('[about] could not open the data folder:', error);
      report(texts.openFolderFailed);
    });
  };

  return (
    <section class="settings__section settings__about">
      {[texts.aboutLead, texts.platform[platform].aboutOffline].map((text) => (
        <p key={text} class="settings__about-lead">
          {text}
        </p>
      ))}
      <h2 class="settings__section-title">{texts.application}</h2>
      <dl class="settings__about-list">
        <dt>{texts.name}</dt>
        <dd lang="en">Velmorane</dd>
        <dt>{texts.version}</dt>
        <dd lang="en">{version || '…'}</dd>
        <dt>{texts.licence}</dt>
        <dd>{texts.licenceText}</dd>
      </dl>
      <h2 class="settings__section-title">{texts.yourData}</h2>
      <p class="settings__hint">{texts.dataHint}</p>
      <dl class="settings__about-list">
        <dt>{texts.dataFolder}</dt>
        <dd class="settings__path" lang="en">
          {folder || '…'}
        </dd>
      </dl>
      <div class="settings__button-row">
        <button type="button" class="settings__btn" onClick={openFolder}>
          {texts.openDataFolder}
        </button>
      </div>
      <h2 class="settings__section-title">{texts.thirdParty}</h2>
      <p class="settings__hint">{texts.thirdPartyHint}</p>
      <Notices title={texts.shippedWithPages} notices={PAGE_NOTICES} />
      <Notices title={texts.shippedWithHost} notices={HOST_NOTICES[platform]} />
    </section>
  );
}
