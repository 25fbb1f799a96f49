// Removal of nodes: the memory check of agent terminals, one confirmation per agent, and the clean-up.
import { useCallback, useMemo, useState, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { invoke } from '../shell/shell';
import { isMemoryBlank } from '../memory/agentMemory';
import type { CanvasEdge, CanvasNode } from '../workspace/workspaceDocument';
import { edgesWithoutNodes } from './edges';
import {
  confirmationFor,
  currentConfirmation,
  DELETE_COMMANDS,
  enqueueConfirmation,
  needsMemoryCheck,
  type MemoryConfirmation,
} from './removal';

interface RemovalDeps {
  nodes: CanvasNode[];
  nodesRef: MutableRefObject<CanvasNode[]>;
  setNodes: Dispatch<SetStateAction<CanvasNode[]>>;
  setEdges: Dispatch<SetStateAction<CanvasEdge[]>>;
  workspaceId: string | null;
  /** Called when the removed node is the browser node shown in the overlay. */
  onBrowserNodeRemoved(nodeId: string): void;
}

export function useNodeRemoval({ nodes, nodesRef, setNodes, setEdges, workspaceId, onBrowserNodeRemoved }: RemovalDeps) {
  const [queue, setQueue] = useState<MemoryConfirmation[]>([]);
  const findNode = useCallback((nodeId: string) => nodesRef.current.find((node) => node.id === nodeId), [nodesRef]);

  const removeNode = useCallback(
    (nodeId: string) => {
      const node = findNode(nodeId);
      if (!node) return;
      if (node.type === 'terminal') invoke('close_pty', { id: nodeId }).catch(() => {});
      if (node.type === 'browser') onBrowserNodeRemoved(nodeId);
      const command = DELETE_COMMANDS[node.type ?? ''];
      if (command && workspaceId !== null) {
        invoke(command, { workspaceId, nodeId }).catch((error) => console.error(`Erro ${command}[${nodeId}]:`, error));
      }
      nodesRef.current = nodesRef.current.filter((candidate) => candidate.id !== nodeId);
      setNodes((current) => current.filter((candidate) => candidate.id !== nodeId));
      setEdges((edges) => edgesWithoutNodes(edges, new Set([nodeId])));
      setQueue((items) => items.filter((item) => item.nodeId !== nodeId));
    },
    [findNode, nodesRef, onBrowserNodeRemoved, setEdges, setNodes, workspaceId],
  );

  const requestNodeRemoval = useCallback(
    (nodeId: string) => {
      const node = findNode(nodeId);
      if (!node) return;
      if (!needsMemoryCheck(node, workspaceId)) {
        removeNode(nodeId);
        return;
      }
      const ask = () => {
        // The answer may come after the node is gone: then there is nothing to do.
        const still = findNode(nodeId);
        if (still) setQueue((items) => enqueueConfirmation(items, confirmationFor(still)));
      };
      invoke('read_memory', { workspaceId, nodeId }).then(
        (memory) => {
          if (!findNode(nodeId)) return;
          if (isMemoryBlank(memory)) removeNode(nodeId);
          else ask();
        },
        (error) => {
          console.error(`Erro read_memory[${nodeId}]:`, error);
          // Memory that could not be read may still hold something: ask rather than delete.
          ask();
        },
      );
    },
    [findNode, removeNode, workspaceId],
  );

  const nodeIds = useMemo(() => new Set(nodes.map((node) => node.id)), [nodes]);
  const confirmation = currentConfirmation(queue, nodeIds);

  const cancelConfirmation = useCallback(() => {
    setQueue((items) => items.filter((item) => item.nodeId !== confirmation?.nodeId));
  }, [confirmation]);

  const confirmRemoval = useCallback(() => {
    if (!confirmation) return;
    setQueue((items) => items.filter((item) => item.nodeId !== confirmation.nodeId));
    removeNode(confirmation.nodeId);
  }, [confirmation, removeNode]);

  return { requestNodeRemoval, removeNode, confirmation, cancelConfirmation, confirmRemoval };
}
