import { describe, expect, it } from 'vitest';
import { arrowBends, arrowPath, boxesIntersect, clipToBoxEdge, truncateBoxText } from './diagramGeometry';

describe('clipToBoxEdge', () => {
  it.each([
    ['to the right edge', { x: 200, y: 0 }, { x: 75, y: 0 }],
    ['to the right edge on a shallow line', { x: 200, y: 28 }, { x: 75, y: 10.5 }],
    ['to the bottom edge', { x: 0, y: 100 }, { x: 0, y: 28 }],
    ['to the left edge past a near target', { x: -10, y: 0 }, { x: -75, y: 0 }],
    ['to the corner on a diagonal of the box', { x: 150, y: 56 }, { x: 75, y: 28 }],
    ['to itself for the centre', { x: 0, y: 0 }, { x: 0, y: 0 }],
  ])('should clip %s', (_, target, expected) => {
    const point = clipToBoxEdge({ x: 0, y: 0 }, target);
    expect(point.x).toBeCloseTo(expected.x, 9);
    expect(point.y).toBeCloseTo(expected.y, 9);
  });
});

describe('arrowPath', () => {
  it('should draw a straight line between the facing edges', () => {
    expect(arrowPath({ x: 0, y: 0 }, { x: 300, y: 0 }, 0)).toEqual({ path: 'M 150 28 L 300 28', label: { x: 225, y: 28 } });
  });

  it('should draw a curve bent along the normal, the label on the curve', () => {
    const { path, label } = arrowPath({ x: 0, y: 0 }, { x: 0, y: 200 }, 38);
    // Centres (75, 28) and (75, 228); the normal of a downward line points to -x.
    expect(path.startsWith('M ')).toBe(true);
    const [, sx, sy, , cx, cy, ex, ey] = path.split(' ');
    expect([Number(cx), Number(cy)]).toEqual([37, 128]);
    expect(Number(sy)).toBeCloseTo(56);
    expect(Number(ey)).toBeCloseTo(200);
    expect(label.x).toBeCloseTo(0.25 * Number(sx) + 0.5 * 37 + 0.25 * Number(ex));
    expect(label.y).toBeCloseTo(0.25 * 56 + 0.5 * 128 + 0.25 * 200);
  });

  it('should bend the two opposite arrows of a pair to opposite sides', () => {
    const control = (path: string) => Number(path.split(' ')[4]);
    const down = arrowPath({ x: 0, y: 0 }, { x: 0, y: 200 }, 38).path;
    const up = arrowPath({ x: 0, y: 200 }, { x: 0, y: 0 }, 38).path;
    expect(control(down)).toBe(37);
    expect(control(up)).toBe(113);
  });

  it('should bend boxes on the same spot without failing', () => {
    expect(arrowPath({ x: 0, y: 0 }, { x: 0, y: 0 }, 38).path).not.toContain('NaN');
  });
});

describe('arrowBends', () => {
  it('should bend only arrows whose unordered pair has two or more arrows', () => {
    expect(arrowBends([{ from: 'a', to: 'b' }, { from: 'b', to: 'a' }, { from: 'b', to: 'c' }])).toEqual([38, 38, 0]);
  });
});

describe('truncateBoxText', () => {
  const twenty = 'abcdefghijklmnopqrst';
  it.each([
    [twenty, 'rect', twenty],
    [twenty, 'rounded', twenty],
    [`${twenty}u`, 'rounded', `${twenty.slice(0, 19)}…`],
    [twenty, 'diamond', `${twenty.slice(0, 15)}…`],
    [twenty, 'ellipse', `${twenty.slice(0, 15)}…`],
    ['abcdefghijklmnop', 'diamond', 'abcdefghijklmnop'],
  ] as const)('should show %j in a %s as %j', (text, shape, expected) => {
    expect(truncateBoxText(text, shape)).toBe(expected);
  });
});

describe('boxesIntersect', () => {
  const box = { x: 0, y: 0, w: 150, h: 56 };
  it.each([
    [{ x: 149, y: 55, w: 3, h: 10 }, true],
    [{ x: 150, y: 0, w: 10, h: 10 }, false],
    [{ x: 10, y: 56, w: 10, h: 10 }, false],
    [{ x: -5, y: -5, w: 200, h: 100 }, true],
  ])('should tell strict overlap for %j', (rect, expected) => {
    expect(boxesIntersect(rect, box)).toBe(expected);
    expect(boxesIntersect(box, rect)).toBe(expected);
  });
});
