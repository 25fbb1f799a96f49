// The four connection handles of a node; shown and usable only in connect mode.
import { Handle, Position } from '@xyflow/react';

const SIDES: Array<[string, Position]> = [
  ['top', Position.Top],
  ['right', Position.Right],
  ['bottom', Position.Bottom],
  ['left', Position.Left],
];

export function NodeHandles() {
  return (
    <>
      {SIDES.map(([id, position]) => (
        <Handle key={id} id={id} type="source" position={position} className="node-handle" />
      ))}
    </>
  );
}
