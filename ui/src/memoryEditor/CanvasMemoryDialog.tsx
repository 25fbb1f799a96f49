// The memory dialog as the canvas screen opens it: the terminal's label and switch, and the persona rewrite when it flips.
import { useEffect } from 'react';
import { rewritePersonaFiles } from '../launch/personaFiles';
import { terminalMemoryEnabled, type NodeData } from '../nodes/nodeData';
import { MemoryModal } from './MemoryModal';

interface CanvasMemoryDialogProps {
  workspaceId: string | null;
  /** The terminal's data, or undefined once it left the canvas. */
  node: NodeData | undefined;
  onUpdate(nodeId: string, patch: Record<string, unknown>): void;
  onClose(): void;
}

export function CanvasMemoryDialog({ workspaceId, node, onUpdate, onClose }: CanvasMemoryDialogProps) {
  // A terminal removed while its dialog is open takes the dialog with it.
  const gone = !node;
  useEffect(() => {
    if (gone) onClose();
  }, [gone, onClose]);
  if (!node) return null;
  const enabled = terminalMemoryEnabled(node);
  const toggle = () => {
    const next = !enabled;
    onUpdate(node.id, { memoryEnabled: next });
    void rewritePersonaFiles(node, workspaceId, next);
  };
  return (
    <MemoryModal
      workspaceId={workspaceId}
      nodeId={node.id}
      agentName={typeof node.label === 'string' && node.label !== '' ? node.label : node.id}
      enabled={enabled}
      onToggleEnabled={toggle}
      onClose={onClose}
    />
  );
}
