// The cell every node is drawn in: resizer, handles, a header with the label and close, then the body.
import { NodeResizer } from '@xyflow/react';
import type { ReactNode } from 'react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { Icon } from '../ui/Icon';
import { NodeHandles } from './NodeHandles';
import { NODE_KIND_INFO } from './nodeKinds';
import type { NodeKind } from './nodeData';

interface NodeFrameProps {
  id: string;
  kind: NodeKind;
  label: string;
  selected: boolean;
  headerStart?: ReactNode;
  headerActions?: ReactNode;
  showHeader?: boolean;
  children: ReactNode;
}

export function NodeFrame({ id, kind, label, selected, headerStart, headerActions, showHeader = true, children }: NodeFrameProps) {
  const { onClose } = useNodeCallbacks();
  const info = NODE_KIND_INFO[kind];
  return (
    <>
      <NodeResizer isVisible={selected} minWidth={info.minWidth} minHeight={info.minHeight} />
      {info.handles && <NodeHandles />}
      <div className="node-cell">
        {showHeader && (
          <div className="node-header">
            {headerStart ?? <Icon name={info.icon} className="node-kind-icon" />}
            <span className="node-label">{label}</span>
            <div className="node-header-actions">
              {headerActions}
              <button type="button" className="node-btn close nodrag" title="Fechar" aria-label="Fechar" onClick={() => onClose(id)}>
                <Icon name="close" size={18} />
              </button>
            </div>
          </div>
        )}
        <div className="node-body">{children}</div>
      </div>
    </>
  );
}
