// What the canvas screen mounts around its canvas: the diagram editing state, its provider and the toolbar.
import type { ReactNode } from 'react';
import { DiagramEditProvider } from './DiagramEditContext';
import { DiagramToolbar } from './DiagramToolbar';
import { useDiagramEditState, type DiagramEditNode } from './useDiagramEditState';

interface DiagramEditScopeProps {
  nodes: DiagramEditNode[];
  onUpdate(nodeId: string, patch: Record<string, unknown>): void;
  /** A note editor has focus: the toolbar stays hidden. */
  editorFocused: boolean;
  children: ReactNode;
}

export function DiagramEditScope({ nodes, onUpdate, editorFocused, children }: DiagramEditScopeProps) {
  const { value, content, actions } = useDiagramEditState(nodes, onUpdate);
  return (
    <DiagramEditProvider value={value}>
      {children}
      <DiagramToolbar visible={value.edit !== null && !editorFocused} content={content} edit={value.edit} {...actions} />
    </DiagramEditProvider>
  );
}
