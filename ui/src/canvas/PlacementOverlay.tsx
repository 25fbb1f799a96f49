// Covers the canvas while a creation tool is chosen; a click or a drag gives the new node's rectangle.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { useReactFlow } from '@xyflow/react';
import { PLACEMENT_WORDS, placementRect, screenRectangle, type PlacementKind, type PlacementRect, type Point } from './placement';

interface PlacementOverlayProps {
  kind: PlacementKind;
  onPlace(kind: PlacementKind, rect: PlacementRect): void;
  onCancel(): void;
}

export function PlacementOverlay({ kind, onPlace, onCancel }: PlacementOverlayProps) {
  const { screenToFlowPosition } = useReactFlow();
  const overlay = useRef<HTMLDivElement>(null);
  // Press and pointer in client coordinates.
  const [gesture, setGesture] = useState<{ press: Point; pointer: Point } | null>(null);
  const latest = useRef({ gesture, kind, onPlace, screenToFlowPosition });
  latest.current = { gesture, kind, onPlace, screenToFlowPosition };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setGesture(null);
      onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onCancel]);

  // Once pressed, the gesture follows the mouse on the whole window: the bars over the overlay
  // (creation bar, minimap button) would otherwise swallow the move or the release.
  const pressing = gesture !== null;
  useEffect(() => {
    if (!pressing) return undefined;
    const onMove = (event: globalThis.MouseEvent) => setGesture((current) => current && { ...current, pointer: client(event) });
    const onUp = (event: globalThis.MouseEvent) => {
      const { gesture: current, kind: placing, onPlace: place, screenToFlowPosition: toCanvas } = latest.current;
      if (!current || event.button !== 0) return;
      setGesture(null);
      place(placing, placementRect(placing, current.press, client(event), toCanvas));
    };
    window.addEventListener('mousemove', onMove, true);
    window.addEventListener('mouseup', onUp, true);
    return () => {
      window.removeEventListener('mousemove', onMove, true);
      window.removeEventListener('mouseup', onUp, true);
    };
  }, [pressing]);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    setGesture({ press: client(event), pointer: client(event) });
  };

  const bounds = overlay.current?.getBoundingClientRect();
  const drawn =
    gesture && bounds
      ? screenRectangle(
          { x: gesture.press.x - bounds.left, y: gesture.press.y - bounds.top },
          { x: gesture.pointer.x - bounds.left, y: gesture.pointer.y - bounds.top },
        )
      : null;

  return (
    <div ref={overlay} className="placement-overlay" onMouseDown={onMouseDown}>
      {drawn && <div className="placement-rect" style={{ left: drawn.left, top: drawn.top, width: drawn.width, height: drawn.height }} />}
      <div className="placement-hint">
        Arraste pra definir a área do {PLACEMENT_WORDS[kind]} · clique pra tamanho padrão · <b>Esc</b> cancela
      </div>
    </div>
  );
}

const client = (event: { clientX: number; clientY: number }): Point => ({ x: event.clientX, y: event.clientY });
