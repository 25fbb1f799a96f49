// Making nodes: at cascade, in a placement rectangle, and the terminal from its dialog.
import { useCallback, useRef, type Dispatch, type SetStateAction } from 'react';
import { defaultDiagramDocument, newNoteMarkdown, type NodeData, type TerminalNodeData } from '../nodes/nodeData';
import { toCanvasNode, type CanvasNode } from '../workspace/workspaceDocument';
import { countedLabel, nextFreeLabel } from './labels';
import { makeNodeId } from './nodeIds';
import { appendOnTop } from './nodeOrder';
import type { NodeFileWriter } from './nodeFiles';
import { cascadePosition, type PlacementKind, type PlacementRect } from './placement';

interface CreationDeps {
  setNodes: Dispatch<SetStateAction<CanvasNode[]>>;
  fileWriter: NodeFileWriter;
  workspaceId: string | null;
  openTerminalDialog(): void;
}

export function useNodeCreation({ setNodes, fileWriter, workspaceId, openTerminalDialog }: CreationDeps) {
  const pendingRect = useRef<PlacementRect | null>(null);

  /** Appends a node above the others; its data is made from the current list so labels never race. */
  const addNode = useCallback(
    (makeData: (nodes: CanvasNode[]) => NodeData, rect?: PlacementRect | null) => {
      setNodes((nodes) => {
        const data = makeData(nodes);
        const node = rect ? toCanvasNode(data, rect.position, rect.size) : toCanvasNode(data, cascadePosition(nodes.length));
        return appendOnTop(nodes, node);
      });
    },
    [setNodes],
  );

  const addNote = useCallback(
    (rect?: PlacementRect) => {
      const id = makeNodeId('note');
      addNode((nodes) => ({ id, kind: 'note', label: nextFreeLabel('nota', nodes), content: newNoteMarkdown }), rect);
      fileWriter.writeNow('note', workspaceId, id, newNoteMarkdown);
    },
    [addNode, fileWriter, workspaceId],
  );

  const placeNewNode = useCallback(
    (kind: PlacementKind, rect: PlacementRect) => {
      if (kind === 'note') addNote(rect);
      else if (kind === 'terminal') {
        pendingRect.current = rect;
        openTerminalDialog();
      } else if (kind === 'text') {
        const id = makeNodeId('text');
        addNode((nodes) => ({ id, kind: 'text', label: countedLabel('texto', 'text', nodes), content: '' }), rect);
      } else {
        const id = makeNodeId('diagram');
        const content = defaultDiagramDocument();
        addNode((nodes) => ({ id, kind: 'diagram', label: countedLabel('diagrama', 'diagram', nodes), content }), rect);
        fileWriter.writeNow('diagram', workspaceId, id, content);
      }
    },
    [addNode, addNote, fileWriter, openTerminalDialog, workspaceId],
  );

  const forgetPendingRect = useCallback(() => {
    pendingRect.current = null;
  }, []);

  /** A terminal made by the new-terminal dialog, in the remembered rectangle or at cascade. */
  const addTerminal = useCallback(
    (data: TerminalNodeData) => {
      const rect = pendingRect.current;
      pendingRect.current = null;
      addNode(() => data, rect);
    },
    [addNode],
  );

  return { addNode, addNote, placeNewNode, forgetPendingRect, addTerminal };
}
