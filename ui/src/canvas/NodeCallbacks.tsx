// The record of screen operations every node component reaches through context.
import { createContext, useContext, type ReactNode } from 'react';

export interface NodeCallbacks {
  onClose(nodeId: string): void;
  onUpdate(nodeId: string, patch: Record<string, unknown>): void;
  onEditorFocus(editor: unknown): void;
  onEditorBlur(): void;
  onOpenMemory(nodeId: string): void;
  onOpenHtmlFullscreen(nodeId: string): void;
  onOpenBrowser(nodeId: string): void;
  workspaceId: string | null;
}

const NodeCallbacksContext = createContext<NodeCallbacks | null>(null);

export function NodeCallbacksProvider({ value, children }: { value: NodeCallbacks; children: ReactNode }) {
  return <NodeCallbacksContext.Provider value={value}>{children}</NodeCallbacksContext.Provider>;
}

export function useNodeCallbacks(): NodeCallbacks {
  const callbacks = useContext(NodeCallbacksContext);
  if (!callbacks) throw new Error('useNodeCallbacks deve ser usado dentro de NodeCallbacksProvider');
  return callbacks;
}
