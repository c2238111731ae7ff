import { describe, expect, it } from 'vitest';
import { cardShape, cornerRadius, sameShape } from './cardShape';

const box = { left: 0, top: 0, width: 220, height: 86 };
const viewport = { width: 220, height: 86 };

describe('cornerRadius', () => {
  it.each([
    ['12px', 12],
    [' 12px 8px', 12],
    ['0px', 0],
    ['50%', 43],
    ['', 0],
    ['auto', 0],
    ['-3px', 0],
  ])('%j is %d', (value, expected) => {
    expect(cornerRadius(value, box)).toBe(expected);
  });
});

describe('cardShape', () => {
  it('is the card with its smallest corner, so no painted corner lets clicks through', () => {
    expect(cardShape({ left: 0.5, top: 0, width: 219.5, height: 86 }, ['12px', '12px', '6px', '12px'], viewport)).toEqual({
      viewport,
      rects: [{ x: 0.5, y: 0, width: 219.5, height: 86, radius: 6 }],
    });
  });

  it('tells the host again only for a change it would see', () => {
    const shape = cardShape(box, ['12px'], viewport);
    expect(sameShape(null, shape)).toBe(false);
    expect(sameShape(shape, cardShape({ ...box, width: 220.04 }, ['12px'], viewport))).toBe(true);
    // The panel opened: the card and the viewport grew.
    const open = cardShape({ ...box, height: 406 }, ['12px'], { width: 220, height: 406 });
    expect(sameShape(shape, open)).toBe(false);
    // Larger text: the same card in CSS pixels with a new corner.
    expect(sameShape(shape, cardShape(box, ['18px'], viewport))).toBe(false);
  });
});
