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

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setGesture(null);
      onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onCancel]);

  const client = (event: MouseEvent) => ({ x: event.clientX, y: event.clientY });

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    setGesture({ press: client(event), pointer: client(event) });
  };
  const onMouseMove = (event: MouseEvent) => {
    if (gesture) setGesture({ ...gesture, pointer: client(event) });
  };
  const onMouseUp = (event: MouseEvent) => {
    if (!gesture || event.button !== 0) return;
    const rect = placementRect(kind, gesture.press, client(event), screenToFlowPosition);
    setGesture(null);
    onPlace(kind, rect);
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
    <div ref={overlay} className="placement-overlay" onMouseDown={onMouseDown} onMouseMove={onMouseMove} onMouseUp={onMouseUp}>
      {drawn && <div className="placement-rect" style={{ left: drawn.left, top: drawn.top, width: drawn.width, height: drawn.height }} />}
      <div className="placement-hint">
        Arraste pra definir a área do {PLACEMENT_WORDS[kind]} · clique pra tamanho padrão · <b>Esc</b> cancela
      </div>
    </div>
  );
}
