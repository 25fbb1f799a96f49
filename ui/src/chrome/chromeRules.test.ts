import { describe, expect, it } from 'vitest';
import { eraseAt, roundPoint, strokeHitIndex, strokePath } from './sketch';
import { tooltipPlacement } from './tooltip';
import type { SketchStroke } from '../workspace/workspaceDocument';

const line = (y: number, width = 4): SketchStroke => ({ points: [[0, y], [100, y]], color: '#e8e8e8', width });

describe('strokePath', () => {
  it.each([
    [[], ''],
    [[[5, 5]], 'M 5 5 L 5.01 5'],
    [[[0, 0], [10, 10]], 'M 0 0 L 10 10'],
    [[[0, 0], [10, 10], [20, 0]], 'M 0 0 Q 10 10 15 5 L 20 0'],
  ])('should draw %j as %j', (points, d) => {
    expect(strokePath(points as Array<[number, number]>)).toBe(d);
  });
});

describe('roundPoint', () => {
  it('should round each coordinate to one decimal', () => {
    expect(roundPoint(1.26, -3.04)).toEqual([1.3, -3]);
  });
});

describe('eraser reach', () => {
  // A 4-wide stroke: its edge is 2 units from the line.
  it.each([
    [2, 6, true],
    [2, 6.1, false],
    [0.5, 18, true],
    [0.5, 18.1, false],
    [1, 10, true],
  ])('at zoom %d should reach %d units from the line: %s', (zoom, distance, hit) => {
    expect(strokeHitIndex([line(0)], [50, distance], zoom) === 0).toBe(hit);
  });

  it('should clamp to the segment ends and measure a dot by its point', () => {
    expect(strokeHitIndex([line(0)], [111, 0], 1)).toBe(-1);
    expect(strokeHitIndex([line(0)], [109, 0], 1)).toBe(0);
    expect(strokeHitIndex([{ points: [[0, 0]], color: '#fff', width: 8 }], [0, 11.9], 1)).toBe(0);
  });

  it('should remove only the oldest of overlapping strokes per press', () => {
    const strokes = [line(0), line(1), line(2)];
    const once = eraseAt(strokes, [50, 1], 1)!;
    expect(once).toEqual([strokes[1], strokes[2]]);
    expect(eraseAt(once, [50, 1], 1)).toEqual([strokes[2]]);
    expect(eraseAt(strokes, [50, 500], 1)).toBeNull();
  });
});

describe('tooltipPlacement', () => {
  const rect = (left: number, top: number, width: number, height: number) => ({ left, top, width, height, bottom: top + height });

  it('should go below the element when it fits, centred on it', () => {
    expect(tooltipPlacement(rect(200, 100, 40, 20), 1280, 800)).toEqual({ x: 220, y: 128, above: false });
  });

  it('should go above an element near the bottom', () => {
    expect(tooltipPlacement(rect(200, 760, 40, 20), 1280, 800)).toEqual({ x: 220, y: 752, above: true });
  });

  it('should keep its centre 80 px from either side', () => {
    expect(tooltipPlacement(rect(0, 100, 20, 20), 1280, 800)?.x).toBe(80);
    expect(tooltipPlacement(rect(1270, 100, 10, 20), 1280, 800)?.x).toBe(1200);
  });

  it('should show nothing for a zero-sized element', () => {
    expect(tooltipPlacement(rect(10, 10, 0, 0), 1280, 800)).toBeNull();
  });
});
