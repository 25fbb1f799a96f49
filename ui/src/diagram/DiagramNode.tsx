// A diagram on the canvas: header with its label and close, and the editable drawing of its document.
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { useEffect, useMemo, useState } from 'react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { NodeHandles } from '../nodes/NodeHandles';
import { Icon } from '../ui/Icon';
import type { CanvasNode } from '../workspace/workspaceDocument';
import type { DiagramDocument } from './diagramDocument';
import { DiagramDrawing } from './DiagramDrawing';
import { useDiagramEdit } from './DiagramEditContext';
import { applyDiagramLayout, diagramNeedsLayout, layoutDiagram } from './diagramLayout';
import { InlineInput } from './InlineInput';
import { normalizeDiagram } from './normalizeDiagram';
import './diagram.css';

const MIN_WIDTH = 220;
const MIN_HEIGHT = 160;

function NodeLabel({ label, onRename }: { label: string; onRename(label: string): void }) {
  const [renaming, setRenaming] = useState(false);
  if (renaming) {
    return (
      <InlineInput
        className="node-label-input"
        ariaLabel="Nome do diagrama"
        initial={label}
        onCancel={() => setRenaming(false)}
        onDone={(draft) => {
          setRenaming(false);
          const next = draft.trim();
          if (next !== '' && next !== label) onRename(next);
        }}
      />
    );
  }
  return (
    <span className="node-label" title="Duplo-clique pra renomear" onDoubleClick={() => setRenaming(true)}>
      {label}
    </span>
  );
}

export function DiagramNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const { onUpdate, onClose } = useNodeCallbacks();
  const { edit: shared, ...handlers } = useDiagramEdit();
  const edit = shared && shared.nodeId === id ? shared : null;
  const content = useMemo(() => normalizeDiagram(data.content), [data.content]);
  const layout = useMemo(() => layoutDiagram(content), [content]);

  // A document read with boxes lacking positions gets the laid-out ones stored, and so written to its file.
  useEffect(() => {
    if (diagramNeedsLayout(content)) onUpdate(id, { content: applyDiagramLayout(content) });
  }, [content, id, onUpdate]);

  const change = (next: DiagramDocument) => onUpdate(id, { content: next });

  return (
    <>
      <NodeResizer isVisible={selected} minWidth={MIN_WIDTH} minHeight={MIN_HEIGHT} />
      <NodeHandles />
      <div className="node-cell diagram-node">
        <div className="node-header">
          <Icon name="account_tree" className="node-kind-icon" />
          <NodeLabel label={data.label} onRename={(label) => onUpdate(id, { label })} />
          <div className="node-header-actions">
            <button type="button" className="node-btn close nodrag" title="Fechar diagrama" aria-label="Fechar diagrama" onClick={() => onClose(id)}>
              <Icon name="close" size={18} />
            </button>
          </div>
        </div>
        <div className="node-body diagram-body nowheel">
          {content.boxes.length === 0 ? (
            <div className="diagram-empty">
              <span>
                Diagrama vazio — selecione e use <b>＋</b> na barra acima
              </span>
            </div>
          ) : (
            <DiagramDrawing nodeId={id} content={content} boxes={layout.boxes} edit={edit} handlers={handlers} onChange={change} />
          )}
        </div>
      </div>
    </>
  );
}
