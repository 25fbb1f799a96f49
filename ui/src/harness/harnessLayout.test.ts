import { describe, expect, it } from 'vitest';
import type { HarnessAgent } from './harnessAgents';
import { facingHandles, layoutHarness } from './harnessLayout';

const agents = (...names: string[]): HarnessAgent[] => names.map((name) => ({ name, description: '', model: null, tools: [], body: '' }));

function expectPoint(actual: { x: number; y: number } | undefined, x: number, y: number) {
  expect(actual).toBeDefined();
  expect(actual!.x).toBeCloseTo(x, 6);
  expect(actual!.y).toBeCloseTo(y, 6);
}

describe('layoutHarness', () => {
  it('should put the hub in the middle and the others clockwise from the top', () => {
    const layout = layoutHarness(agents('coder', 'planner', 'tester'), 'planner');
    expectPoint(layout.positions.get('planner'), 900, 620);
    expectPoint(layout.positions.get('coder'), 900, 80);
    expectPoint(layout.positions.get('tester'), 900, 1160);
    const zoom = 800 / 1520;
    expect(layout.viewport.zoom).toBeCloseTo(zoom, 9);
    expect(layout.viewport.x).toBeCloseTo(-840 * zoom + 40, 6);
    expect(layout.viewport.y).toBeCloseTo(-20 * zoom + 20, 6);
  });

  it('should widen the ellipse with many agents', () => {
    const names = Array.from({ length: 13 }, (_, k) => `a${k}`);
    const layout = layoutHarness(agents('hub', ...names), 'hub');
    // n = 13: rx = 1235, ry = 766; the hub sits at (rx + 80, ry + 80).
    expectPoint(layout.positions.get('hub'), 1315, 846);
    expectPoint(layout.positions.get('a0'), 1315, 80);
    expect(layout.positions.size).toBe(14);
  });

  it('should place a lone hub above itself without dividing by zero', () => {
    const layout = layoutHarness(agents('hub'), 'hub');
    expectPoint(layout.positions.get('hub'), 900, 620);
    expect(Number.isFinite(layout.viewport.zoom)).toBe(true);
  });

  it.each([
    ['one agent', 1, [[80, 60]]],
    ['four agents', 4, [[80, 60], [660, 60], [1240, 60], [80, 480]]],
  ])('should lay %s out in three columns without a hub', (_name, count, corners) => {
    const layout = layoutHarness(agents(...Array.from({ length: count }, (_, k) => `g${k}`)), null);
    expect([...layout.positions.values()].map((p) => [p.x, p.y])).toEqual(corners);
  });

  it('should keep one position per name and fit a single agent at zoom 1', () => {
    const layout = layoutHarness(agents('dup', 'dup'), null);
    expect([...layout.positions.entries()]).toEqual([['dup', { x: 660, y: 60 }]]);
    expect(layoutHarness(agents('only'), null).viewport).toEqual({ x: -20 + 40, y: 0 + 20, zoom: 1 });
  });
});

describe('facingHandles', () => {
  it.each([
    [{ x: 0, y: 0 }, { x: 100, y: 50 }, 'right', 'left'],
    [{ x: 0, y: 0 }, { x: -100, y: 50 }, 'left', 'right'],
    [{ x: 0, y: 0 }, { x: 50, y: 100 }, 'bottom', 'top'],
    [{ x: 0, y: 0 }, { x: 50, y: -100 }, 'top', 'bottom'],
    [{ x: 0, y: 0 }, { x: 80, y: -80 }, 'right', 'left'],
    [{ x: 0, y: 0 }, { x: 0, y: 0 }, 'right', 'left'],
    [{ x: 900, y: 620 }, { x: 900.00000000000006, y: 80 }, 'top', 'bottom'],
  ])('from %o to %o should leave %s and enter %s', (from, to, sourceHandle, targetHandle) => {
    expect(facingHandles(from, to)).toEqual({ sourceHandle, targetHandle });
  });
});
