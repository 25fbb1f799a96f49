// Where a tooltip goes: under its element when it fits, else above; never within 80 px of a side.

export const TOOLTIP_DELAY_MS = 350;
const SIDE_MARGIN = 80;
const GAP = 8;
const TIP_HEIGHT = 34;

export interface TooltipState {
  text: string;
  x: number;
  y: number;
  above: boolean;
}

export interface RectLike {
  left: number;
  top: number;
  width: number;
  height: number;
  bottom: number;
}

export function tooltipPlacement(rect: RectLike, windowWidth: number, windowHeight: number): { x: number; y: number; above: boolean } | null {
  if (rect.width === 0 && rect.height === 0) return null;
  const centre = rect.left + rect.width / 2;
  const x = Math.min(Math.max(centre, SIDE_MARGIN), windowWidth - SIDE_MARGIN);
  if (rect.bottom + TIP_HEIGHT + GAP <= windowHeight) return { x, y: rect.bottom + GAP, above: false };
  return { x, y: rect.top - GAP, above: true };
}
