/**
 * The text shown for a link: the scheme with a "www." right after it and one
 * final "/" are dropped, everything else stays.
 *
 * @example shortenLink('https://www.example.org/') // 'example.org'
 */
export function shortenLink(address: string): string {
  return address.replace(/^https?:\/\/(www\.)?/, '').replace(/\/$/, '');
}
