// Pointer gestures inside a diagram drawing: dragging boxes (with a 3-unit threshold) and the selection rectangle.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { boxesIntersect, boxRect, spanRect, type Point, type Rect } from './diagramGeometry';

export const DRAG_THRESHOLD = 3;
export const MARQUEE_CLICK_SIZE = 4;

/** Keeps the pointer's moves coming to this element; a pointer the browser no longer tracks is simply not captured. */
function capturePointer(event: ReactPointerEvent<Element>) {
  try {
    event.currentTarget.setPointerCapture?.(event.pointerId);
  } catch {
    // The gesture still works while the pointer stays over the drawing.
  }
}

export interface DragPreview {
  ids: string[];
  dx: number;
  dy: number;
}

interface BoxDragOptions {
  zoom(): number;
  /** Boxes the gesture moves when it starts on this box. */
  idsFor(boxId: string): string[];
  onClick(boxId: string, additive: boolean): void;
  onMove(ids: string[], dx: number, dy: number): void;
}

interface DragState {
  boxId: string;
  ids: string[];
  startX: number;
  startY: number;
  moved: boolean;
}

/** A press on a box starts a drag; below the threshold the release is a click. */
export function useBoxDrag(options: BoxDragOptions) {
  const drag = useRef<DragState | null>(null);
  const [preview, setPreview] = useState<DragPreview | null>(null);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const offset = (state: DragState, event: ReactPointerEvent) => {
    const zoom = optionsRef.current.zoom() || 1;
    return { dx: (event.clientX - state.startX) / zoom, dy: (event.clientY - state.startY) / zoom };
  };

  return {
    preview,
    start(event: ReactPointerEvent<Element>, boxId: string) {
      capturePointer(event);
      drag.current = { boxId, ids: optionsRef.current.idsFor(boxId), startX: event.clientX, startY: event.clientY, moved: false };
    },
    move(event: ReactPointerEvent) {
      const state = drag.current;
      if (!state) return;
      const { dx, dy } = offset(state, event);
      if (!state.moved && Math.abs(dx) < DRAG_THRESHOLD && Math.abs(dy) < DRAG_THRESHOLD) return;
      state.moved = true;
      setPreview({ ids: state.ids, dx: Math.round(dx), dy: Math.round(dy) });
    },
    /** Ends the gesture; false when no drag was running. */
    end(event: ReactPointerEvent): boolean {
      const state = drag.current;
      if (!state) return false;
      drag.current = null;
      setPreview(null);
      if (!state.moved) {
        optionsRef.current.onClick(state.boxId, event.shiftKey);
        return true;
      }
      const { dx, dy } = offset(state, event);
      const rdx = Math.round(dx);
      const rdy = Math.round(dy);
      if (rdx !== 0 || rdy !== 0) optionsRef.current.onMove(state.ids, rdx, rdy);
      return true;
    },
    cancel() {
      drag.current = null;
      setPreview(null);
    },
  };
}

interface MarqueeOptions {
  zoom(): number;
  area: RefObject<Element | null>;
  boxes(): Array<{ id: string } & Point>;
  onSelect(ids: string[]): void;
  onClear(): void;
}

/** A drag on the background draws a rectangle and selects the boxes it overlaps. */
export function useMarquee(options: MarqueeOptions) {
  const start = useRef<Point | null>(null);
  const [rect, setRect] = useState<Rect | null>(null);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const toDiagram = (event: ReactPointerEvent): Point => {
    const bounds = optionsRef.current.area.current?.getBoundingClientRect();
    const zoom = optionsRef.current.zoom() || 1;
    return { x: (event.clientX - (bounds?.left ?? 0)) / zoom, y: (event.clientY - (bounds?.top ?? 0)) / zoom };
  };

  return {
    rect,
    start(event: ReactPointerEvent<Element>) {
      capturePointer(event);
      const point = toDiagram(event);
      start.current = point;
      setRect({ x: point.x, y: point.y, w: 0, h: 0 });
    },
    move(event: ReactPointerEvent) {
      if (start.current) setRect(spanRect(start.current, toDiagram(event)));
    },
    end(event: ReactPointerEvent) {
      if (!start.current) return;
      const area = spanRect(start.current, toDiagram(event));
      start.current = null;
      setRect(null);
      if (area.w < MARQUEE_CLICK_SIZE && area.h < MARQUEE_CLICK_SIZE) {
        optionsRef.current.onClear();
        return;
      }
      const hits = optionsRef.current.boxes().filter((box) => boxesIntersect(area, boxRect(box)));
      if (hits.length > 0) optionsRef.current.onSelect(hits.map((box) => box.id));
      else optionsRef.current.onClear();
    },
    cancel() {
      start.current = null;
      setRect(null);
    },
  };
}
