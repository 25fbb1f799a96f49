// An HTML view written by an agent, shown in a sandboxed frame where scripts run but nothing escapes.
import type { NodeProps } from '@xyflow/react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { RenamableNodeCell } from '../notes/RenamableNodeCell';
import { Icon } from '../ui/Icon';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { HtmlFrame } from './HtmlFrame';
import './html.css';

export function HtmlNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const { onOpenHtmlFullscreen } = useNodeCallbacks();
  const fullscreenButton = (
    <button type="button" className="node-btn nodrag" title="Abrir em tela cheia" aria-label="Abrir em tela cheia" onClick={() => onOpenHtmlFullscreen(id)}>
      <Icon name="open_in_full" size={18} />
    </button>
  );
  return (
    <RenamableNodeCell id={id} label={data.label} selected={selected} minSize={{ width: 240, height: 180 }} closeTip="Fechar" actions={fullscreenButton} bodyClassName="html-body nodrag nowheel">
      <HtmlFrame content={data.content} title={data.label} />
    </RenamableNodeCell>
  );
}
