// The drawing surface over the canvas: strokes follow the pan and zoom; pen draws, eraser removes.
import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { useReactFlow, useViewport } from '@xyflow/react';
import type { SketchStroke } from '../workspace/workspaceDocument';
import { eraseAt, roundPoint, strokePath, type SketchTool } from './sketch';

interface SketchLayerProps {
  active: boolean;
  strokes: SketchStroke[];
  color: string;
  width: number;
  tool: SketchTool;
  commit(strokes: SketchStroke[]): void;
}

export function SketchLayer({ active, strokes, color, width, tool, commit }: SketchLayerProps) {
  const { x, y, zoom } = useViewport();
  const { screenToFlowPosition } = useReactFlow();
  const [drawing, setDrawing] = useState<SketchStroke | null>(null);
  const pressing = useRef(false);
  const latest = useRef({ strokes, drawing });
  latest.current = { strokes, drawing };

  useEffect(() => {
    if (!active) {
      pressing.current = false;
      setDrawing(null);
    }
  }, [active]);

  const canvasPoint = (event: PointerEvent) => {
    const point = screenToFlowPosition({ x: event.clientX, y: event.clientY });
    return roundPoint(point.x, point.y);
  };

  const erase = (point: [number, number]) => {
    const remaining = eraseAt(latest.current.strokes, point, zoom);
    if (remaining) commit(remaining);
  };

  const onPointerDown = (event: PointerEvent<SVGSVGElement>) => {
    if (!active || event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    pressing.current = true;
    const point = canvasPoint(event);
    if (tool === 'pen') setDrawing({ points: [point], color, width });
    else erase(point);
  };

  const onPointerMove = (event: PointerEvent<SVGSVGElement>) => {
    if (!active || !pressing.current) return;
    const point = canvasPoint(event);
    if (tool === 'pen') setDrawing((current) => (current ? { ...current, points: [...current.points, point] } : current));
    else erase(point);
  };

  const finish = () => {
    if (!pressing.current) return;
    pressing.current = false;
    const stroke = latest.current.drawing;
    setDrawing(null);
    if (tool === 'pen' && stroke && stroke.points.length > 0) commit([...latest.current.strokes, stroke]);
  };

  return (
    <svg
      className={`sketch-layer${active ? ` active ${tool}` : ''}`}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onPointerLeave={finish}
    >
      <g transform={`translate(${x} ${y}) scale(${zoom})`}>
        {[...strokes, ...(drawing ? [drawing] : [])].map((stroke, index) => (
          <path
            key={index}
            d={strokePath(stroke.points)}
            stroke={stroke.color}
            strokeWidth={stroke.width}
            strokeLinecap="round"
            strokeLinejoin="round"
            fill="none"
          />
        ))}
      </g>
    </svg>
  );
}
