// The cell of a node whose label can be renamed: resizer, handles, a header with label, actions and close, then the body.
import type { CSSProperties, ReactNode } from 'react';
import { NodeResizer } from '@xyflow/react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { NodeHandles } from '../nodes/NodeHandles';
import { Icon } from '../ui/Icon';
import { EditableLabel } from './EditableLabel';

interface RenamableNodeCellProps {
  id: string;
  label: string;
  selected: boolean;
  minSize: { width: number; height: number };
  closeTip: string;
  headerStart?: ReactNode;
  actions?: ReactNode;
  cellClassName?: string;
  cellStyle?: CSSProperties;
  bodyClassName: string;
  children: ReactNode;
}

export function RenamableNodeCell(props: RenamableNodeCellProps) {
  const { id, label, selected, minSize, closeTip, headerStart, actions, cellClassName, cellStyle, bodyClassName, children } = props;
  const { onClose, onUpdate } = useNodeCallbacks();
  return (
    <>
      <NodeResizer isVisible={selected} minWidth={minSize.width} minHeight={minSize.height} />
      <NodeHandles />
      <div className={`node-cell${cellClassName ? ` ${cellClassName}` : ''}`} style={cellStyle}>
        <div className="node-header">
          {headerStart}
          <EditableLabel label={label} onRename={(next) => onUpdate(id, { label: next })} />
          <div className="node-header-actions">
            {actions}
            <button type="button" className="node-btn close nodrag" title={closeTip} aria-label={closeTip} onClick={() => onClose(id)}>
              <Icon name="close" size={18} />
            </button>
          </div>
        </div>
        <div className={`node-body ${bodyClassName}`}>{children}</div>
      </div>
    </>
  );
}
