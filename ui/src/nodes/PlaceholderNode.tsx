// A plain body for node kinds whose own component is not on the page yet; the data is kept whole.
import type { NodeProps } from '@xyflow/react';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { Icon } from '../ui/Icon';
import { NodeFrame } from './NodeFrame';
import { NODE_KIND_INFO } from './nodeKinds';
import type { NodeKind } from './nodeData';

function detailOf(data: Record<string, unknown>): string {
  for (const key of ['command', 'cwd', 'url']) if (typeof data[key] === 'string' && data[key] !== '') return data[key] as string;
  if (typeof data.content === 'string') return data.content.split('\n').find((line) => line.trim() !== '') ?? '';
  return '';
}

export function PlaceholderNode({ id, data, selected, type }: NodeProps<CanvasNode>) {
  const kind = (type in NODE_KIND_INFO ? type : 'note') as NodeKind;
  if (kind === 'text') {
    return (
      <NodeFrame id={id} kind={kind} label={data.label} selected={selected} showHeader={false}>
        <div className="text-node-body">{typeof data.content === 'string' && data.content !== '' ? data.content : data.label}</div>
      </NodeFrame>
    );
  }
  const detail = detailOf(data);
  return (
    <NodeFrame id={id} kind={kind} label={data.label} selected={selected}>
      <div className="node-placeholder">
        <Icon name={NODE_KIND_INFO[kind].icon} />
        <span>{kind}</span>
        {detail !== '' && <span className="node-placeholder-detail">{detail}</span>}
      </div>
    </NodeFrame>
  );
}
