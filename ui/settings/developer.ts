import app from '../../config/app.json';

/** Who ships this build, shown on the About tab. */
export interface DeveloperContacts {
  name: string;
  website: string;
  /** A phone number in international form, or a user name. */
  whatsapp: string;
  linkedin: string;
  email: string;
}

// Placeholders under the reserved example domain (and a number from a range
// kept for fiction) until a build sets its own contacts.
export const PLACEHOLDER_DEVELOPER: Readonly<DeveloperContacts> = Object.freeze({
  name: 'Velmorane developers',
  website: 'https://velmorane.example.org/',
  whatsapp: '+44 7700 900123',
  linkedin: 'https://www.linkedin.example.org/in/velmorane/',
  email: 'hello@velmorane.example.org',
});

/** The `developer` block of a build configuration, field by field over the placeholders. */
export function developerFromConfig(config: unknown): DeveloperContacts {
  const block = (config as { developer?: unknown } | null)?.developer;
  const source = block !== null && typeof block === 'object' ? (block as Record<string, unknown>) : {};
  const pick = (key: keyof DeveloperContacts): string => {
    const value = source[key];
    return typeof value === 'string' && value.trim() !== '' ? value.trim() : PLACEHOLDER_DEVELOPER[key];
  };
  return {
    name: pick('name'),
    website: pick('website'),
    whatsapp: pick('whatsapp'),
    linkedin: pick('linkedin'),
    email: pick('email'),
  };
}

export const DEVELOPER: Readonly<DeveloperContacts> = Object.freeze(developerFromConfig(app));

/**
 * Click-to-chat address for a handle: a phone number goes by its digits alone,
 * anything else as a user name.
 *
 * @example whatsappLink('+44 7700 900123') // 'https://wa.me/447700900123'
 */
export function whatsappLink(handle: string): string {
  const trimmed = handle.trim();
  if (/^\+?[\d\s().-]+$/.test(trimmed)) return `https://wa.me/${trimmed.replace(/\D/g, '')}`;
  return `https://wa.me/${encodeURIComponent(trimmed.replace(/^@/, ''))}`;
}

/** "mailto:" address of an e-mail address. */
export function mailtoLink(email: string): string {
  return `mailto:${email}`;
}
