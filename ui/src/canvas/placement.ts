// Where new nodes go: the cascade slots and the placement gesture's rectangle.

export interface Point {
  x: number;
  y: number;
}

export interface PlacementRect {
  position: Point;
  size: { width: number; height: number };
}

export type PlacementKind = 'terminal' | 'note' | 'text' | 'diagram';

/** A release closer than this (screen pixels, both axes) is a click. */
export const CLICK_THRESHOLD = 12;

export const PLACEMENT_SIZES: Record<PlacementKind, { click: { width: number; height: number }; min: { width: number; height: number } }> = {
  terminal: { click: { width: 480, height: 320 }, min: { width: 280, height: 180 } },
  note: { click: { width: 280, height: 200 }, min: { width: 160, height: 100 } },
  text: { click: { width: 220, height: 64 }, min: { width: 60, height: 32 } },
  diagram: { click: { width: 360, height: 280 }, min: { width: 220, height: 160 } },
};

export const PLACEMENT_WORDS: Record<PlacementKind, string> = {
  terminal: 'terminal',
  note: 'nota',
  text: 'texto',
  diagram: 'diagrama',
};

/** Eight diagonal slots; the ninth node lands on the first again. */
export function cascadePosition(count: number): Point {
  const slot = ((count % 8) + 8) % 8;
  return { x: 80 + 40 * slot, y: 60 + 40 * slot };
}

/** The rectangle drawn on screen between the press and the pointer. */
export function screenRectangle(press: Point, pointer: Point): { left: number; top: number; width: number; height: number } {
  return {
    left: Math.min(press.x, pointer.x),
    top: Math.min(press.y, pointer.y),
    width: Math.abs(pointer.x - press.x),
    height: Math.abs(pointer.y - press.y),
  };
}

/** Turns a finished placement gesture into a rectangle in canvas units. */
export function placementRect(kind: PlacementKind, pressScreen: Point, releaseScreen: Point, toCanvas: (p: Point) => Point): PlacementRect {
  const sizes = PLACEMENT_SIZES[kind];
  const press = toCanvas(pressScreen);
  const isClick =
    Math.abs(releaseScreen.x - pressScreen.x) < CLICK_THRESHOLD && Math.abs(releaseScreen.y - pressScreen.y) < CLICK_THRESHOLD;
  if (isClick) return { position: press, size: { ...sizes.click } };
  const release = toCanvas(releaseScreen);
  return {
    position: { x: Math.min(press.x, release.x), y: Math.min(press.y, release.y) },
    size: {
      width: Math.max(Math.abs(release.x - press.x), sizes.min.width),
      height: Math.max(Math.abs(release.y - press.y), sizes.min.height),
    },
  };
}
