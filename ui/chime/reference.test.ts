import { describe, expect, it } from 'vitest';
import { partialEnvelope, renderStrikeReference } from './reference';

// Expected values worked out separately, partial by partial, at 48 kHz.
describe('renderStrikeReference', () => {
  const samples = renderStrikeReference(48_000, 1.7);

  it('covers the requested time', () => {
    expect(samples).toHaveLength(81_600);
    expect(renderStrikeReference(8_000, 0.5)).toHaveLength(4_000);
  });

  it.each([
    // attack: every partial at half its gain
    [96, 0.1367288746970615],
    // end of the attack: every partial at full gain
    [192, 0.33519628750159797],
    // all six decaying
    [4_801, 0.01057703393697843],
    // the highest partial holds at 0.0001 after its decay
    [11_043, -0.07556219172080948],
    // the highest partial has stopped (0.258 s)
    [12_487, 0.051625380408860465],
    // the lowest still decaying, the second holding, the rest stopped
    [70_090, -2.068403094201116e-5],
    // only the lowest left
    [72_010, -9.056121382581769e-5],
  ])('sample %i is %d', (frame, expected) => {
    expect(samples[frame]).toBeCloseTo(expected, 12);
  });

  it('is silent at the strike and after the last oscillator stops (1.65 s)', () => {
    expect(samples[0]).toBe(0);
    expect(samples.subarray(79_201).every((v) => v === 0)).toBe(true);
    expect(samples[79_100]).not.toBe(0);
  });
});

describe('partialEnvelope', () => {
  it.each([
    [0, 0],
    [0.001, 0.085],
    [0.004, 0.34],
    // halfway through the decay: the geometric mean of 0.34 and 0.0001
    [0.004 + (1.44 - 0.004) / 2, Math.sqrt(0.34 * 0.0001)],
    [1.44, 0.0001],
    [1.47, 0.0001],
  ])('at %s s is %d', (s, expected) => {
    expect(partialEnvelope(0.34, 1.44, s)).toBeCloseTo(expected, 12);
  });
});
