import { describe, expect, it } from 'vitest';
import { zoomAfterKey } from './zoomLevel';

describe('zoomAfterKey', () => {
  it.each([
    ['+', 1, 1.1],
    ['=', 1, 1.1],
    ['-', 1, 0.9],
    ['0', 2.5, 1],
    ['+', 3, 3],
    ['-', 0.5, 0.5],
    // A zoom between steps goes to the next step either way.
    ['+', 1.3, 1.5],
    ['-', 1.3, 1.25],
    ['a', 1, undefined],
  ])('%s from %f gives %s', (key, zoom, expected) => {
    expect(zoomAfterKey(key, zoom)).toBe(expected);
  });
});
