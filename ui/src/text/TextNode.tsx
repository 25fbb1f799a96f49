// A free caption on the canvas: plain text with a size, weight, slant, alignment and colour.
import { useEffect, useRef, useState } from 'react';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { textNodeStyle } from './textFormat';
import './text.css';

export function TextNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const { onClose, onUpdate } = useNodeCallbacks();
  const content = typeof data.content === 'string' ? data.content : '';
  // A new, empty text opens ready to type.
  const [editing, setEditing] = useState(() => content === '');
  const area = useRef<HTMLTextAreaElement>(null);
  const style = textNodeStyle(data);

  useEffect(() => {
    if (!editing || !area.current) return;
    area.current.focus();
    const end = area.current.value.length;
    area.current.setSelectionRange(end, end);
  }, [editing]);

  return (
    <>
      <NodeResizer isVisible={selected} minWidth={60} minHeight={30} />
      <div className="text-cell">
        {editing ? (
          <textarea
            ref={area}
            className="text-node-text text-node-area nodrag nowheel"
            style={style}
            value={content}
            spellCheck={false}
            placeholder="Escreva…"
            onChange={(event) => onUpdate(id, { content: event.target.value })}
            onBlur={() => setEditing(false)}
          />
        ) : (
          <div className="text-node-text" style={style} title="Duplo-clique pra editar" onDoubleClick={() => setEditing(true)}>
            {content === '' ? <span className="text-node-empty">Duplo-clique pra editar</span> : content}
          </div>
        )}
      </div>
      {selected && (
        <button type="button" className="text-node-close nodrag" title="Remover texto" aria-label="Remover texto" onClick={() => onClose(id)}>
          ✕
        </button>
      )}
    </>
  );
}
