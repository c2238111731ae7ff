import { describe, expect, it } from 'vitest';
import { chimeMessage } from './chimeMessage';
import { PLACEHOLDER_DEVELOPER, developerFromConfig, whatsappLink } from './developer';
import { formatOpacity } from './settingsChoices';
import { shortenLink } from './shortenLink';

describe('shortenLink', () => {
  it.each([
    ['https://www.example.org/', 'example.org'],
    ['http://www.example.org/', 'example.org'],
    ['https://example.org', 'example.org'],
    ['https://www.linkedin.example.org/in/velmorane/', 'linkedin.example.org/in/velmorane'],
    ['https://example.org/path//', 'example.org/path/'],
    ['https://example.org/a/b?c=1', 'example.org/a/b?c=1'],
    ['www.example.org/', 'www.example.org'],
    ['example.org/www.', 'example.org/www.'],
    ['ftp://www.example.org/', 'ftp://www.example.org'],
    ['https://wwwexample.org', 'wwwexample.org'],
  ])('%s shows as %s', (address, text) => {
    expect(shortenLink(address)).toBe(text);
  });
});

describe('chimeMessage', () => {
  it.each([
    [0, 'Chiming 12 times, then announcing.'],
    [1, 'Chiming 1 time, then announcing.'],
    [12, 'Chiming 12 times, then announcing.'],
    [13, 'Chiming 1 time, then announcing.'],
    [23, 'Chiming 11 times, then announcing.'],
  ])('at %i:30 says %s', (hour, message) => {
    expect(chimeMessage(new Date(2024, 0, 1, hour, 30))).toBe(message);
  });
});

describe('formatOpacity', () => {
  it.each([
    [0.65, '0.65'],
    [1, '1.00'],
    [0, '0.00'],
    [0.35000000000000003, '0.35'],
  ])('%f reads %s', (value, text) => {
    expect(formatOpacity(value)).toBe(text);
  });
});

describe('developer contacts', () => {
  it('falls back field by field to the placeholders', () => {
    expect(developerFromConfig({})).toEqual(PLACEHOLDER_DEVELOPER);
    expect(developerFromConfig({ developer: null })).toEqual(PLACEHOLDER_DEVELOPER);
    expect(developerFromConfig({ developer: { name: 'Desk Tools', email: '', website: 7 } })).toEqual({
      ...PLACEHOLDER_DEVELOPER,
      name: 'Desk Tools',
    });
  });

  it.each([
    ['+44 7700 900123', 'https://wa.me/447700900123'],
    ['+977-(1)-555 0100', 'https://wa.me/97715550100'],
    ['@velmorane', 'https://wa.me/velmorane'],
  ])('chats with %s at %s', (handle, address) => {
    expect(whatsappLink(handle)).toBe(address);
  });
});
