// Brings note, diagram and HTML nodes in step with their files at mount and on outside changes.
import { useEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import { invoke } from '../shell/shell';
import type { FileKind, NodeFileWriter } from '../canvas/nodeFiles';
import type { NodeData } from '../nodes/nodeData';
import { listenWhileMounted } from '../bridgeEvents/eventSubscriptions';
import { isWorkspaceRemoved } from '../workspaces/removedWorkspaces';
import type { CanvasNode } from '../workspace/workspaceDocument';
import {
  CHANGE_EVENTS,
  changeAppliesTo,
  contentFromFileText,
  FILE_KINDS,
  fileContentWins,
  invalidDiagramLine,
  readFileChangedEvent,
  replaceNodeContent,
  syncKindOnMount,
  type DiagramNormalizer,
} from './nodeFileSync';

interface NodeFileSyncDeps {
  workspaceId: string | null;
  /** The node data of the workspace document as it was read. */
  storedNodes: NodeData[];
  setNodes: Dispatch<SetStateAction<CanvasNode[]>>;
  normalize: DiagramNormalizer;
  /** The screen's delayed writes, which a content taken from the file supersedes. */
  fileWriter: NodeFileWriter;
}

// Whether the focus is inside the node's element on the canvas (its editor, a field of it).
function nodeHasFocus(nodeId: string): boolean {
  const focused = document.activeElement;
  return focused instanceof Element && focused.closest('.react-flow__node')?.getAttribute('data-id') === nodeId;
}

export function useNodeFileSync({ workspaceId, storedNodes, setNodes, normalize, fileWriter }: NodeFileSyncDeps): void {
  // Only the values of the first render count: the sync belongs to the screen's mount.
  const mountValues = useRef({ workspaceId, storedNodes, setNodes, normalize, fileWriter }).current;

  useEffect(() => {
    const { workspaceId: id, storedNodes: stored, setNodes: set, normalize: normalizeDiagram, fileWriter: writer } = mountValues;
    if (id === null) return;
    let gone = false;
    const replace = (kind: FileKind, nodeId: string, content: unknown) => {
      if (!fileContentWins(writer.hasPending(kind, nodeId), nodeHasFocus(nodeId))) return;
      writer.cancel(kind, nodeId);
      set((nodes) => replaceNodeContent(nodes, kind, nodeId, content));
    };
    const logError = (text: string, error: unknown) => console.error(text, error);
    for (const kind of FILE_KINDS) {
      void syncKindOnMount(kind, id, stored, { invoke, isGone: () => gone || isWorkspaceRemoved(id), replace, normalize: normalizeDiagram, logError });
    }
    const handlers: Record<string, (payload: unknown) => void> = {};
    for (const kind of FILE_KINDS) {
      handlers[CHANGE_EVENTS[kind]] = (payload) => {
        const event = readFileChangedEvent(payload);
        if (!event || !changeAppliesTo(event, id)) return;
        const read = contentFromFileText(kind, event.content, normalizeDiagram);
        if (read.ok) replace(kind, event.node_id, read.content);
        else logError(invalidDiagramLine(event.node_id), read.error);
      };
    }
    const unlisten = listenWhileMounted(handlers);
    return () => {
      gone = true;
      unlisten();
    };
  }, [mountValues]);
}
