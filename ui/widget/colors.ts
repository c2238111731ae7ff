/**
 * "#rgb" or "#rrggbb" with an alpha as a CSS rgba() text. The settings record
 * guarantees the colour's form.
 */
export function colorToRgba(color: string, alpha: number): string {
  let hex = color.replace('#', '');
  if (hex.length === 3) hex = [...hex].map((c) => c + c).join('');
  const n = parseInt(hex, 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}
