// The drawn outline of a box in each shape, and the small shape icons of the toolbar.
import { BOX_HEIGHT, BOX_WIDTH, type BoxShape } from './diagramDocument';

const CX = BOX_WIDTH / 2;
const CY = BOX_HEIGHT / 2;

interface DiagramBoxShapeProps {
  shape: BoxShape;
  color: string;
  selected: boolean;
}

/** The outline in the box colour over a fill of the same colour; CSS gives the fill its opacity. */
export function DiagramBoxShape({ shape, color, selected }: DiagramBoxShapeProps) {
  const look = { className: 'diagram-box-shape', fill: color, stroke: color, strokeWidth: selected ? 2.5 : 1.5 };
  switch (shape) {
    case 'rect':
      return <rect {...look} width={BOX_WIDTH} height={BOX_HEIGHT} />;
    case 'ellipse':
      return <ellipse {...look} cx={CX} cy={CY} rx={CX} ry={CY} />;
    case 'diamond':
      return <polygon {...look} points={`${CX},0 ${BOX_WIDTH},${CY} ${CX},${BOX_HEIGHT} 0,${CY}`} />;
    default:
      return <rect {...look} width={BOX_WIDTH} height={BOX_HEIGHT} rx={10} ry={10} />;
  }
}

/** A 16 px outline of a shape, drawn in the current colour. */
export function DiagramShapeIcon({ shape }: { shape: BoxShape }) {
  const look = { fill: 'none', stroke: 'currentColor', strokeWidth: 1.6 };
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" aria-hidden="true">
      {shape === 'rect' && <rect {...look} x={4} y={7} width={16} height={10} />}
      {shape === 'rounded' && <rect {...look} x={4} y={7} width={16} height={10} rx={3} ry={3} />}
      {shape === 'ellipse' && <ellipse {...look} cx={12} cy={12} rx={8} ry={5} />}
      {shape === 'diamond' && <polygon {...look} points="12,4 20,12 12,20 4,12" />}
    </svg>
  );
}
