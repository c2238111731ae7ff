import { describe, expect, it } from 'vitest';
import { applyPlacement } from './placement';

describe('applyPlacement', () => {
  it.each([
    ['above', ['bottom off', 'top on']],
    ['normal', ['top off', 'bottom off']],
    ['desktop', ['top off', 'bottom on']],
  ] as const)('%s: %j', async (placement, expected) => {
    const log: string[] = [];
    await applyPlacement(
      {
        setAlwaysOnTop: async (on) => void log.push(`top ${on ? 'on' : 'off'}`),
        setAlwaysOnBottom: async (on) => void log.push(`bottom ${on ? 'on' : 'off'}`),
      },
      placement,
    );
    expect(log).toEqual(expected);
  });
});
