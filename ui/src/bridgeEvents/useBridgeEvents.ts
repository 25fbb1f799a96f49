// The canvas screen's listeners for the bridge: edge pulses, agent-made nodes, the browser window.
import { useEffect, useRef, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import type { DiagramDocument } from '../nodes/nodeData';
import { toCanvasNode, type CanvasEdge, type CanvasNode } from '../workspace/workspaceDocument';
import {
  AGENT_NODE_SIZES,
  agentNodePosition,
  applyActivity,
  browserNodeData,
  createdNodeData,
  CREATION_EVENTS,
  readActivityEvent,
  readBrowserOpenEvent,
  readNodeCreatedEvent,
  withNode,
  withRequesterEdge,
  type AgentNodeKind,
} from './bridgeEvents';
import { listenWhileMounted, type EventHandlers } from './eventSubscriptions';
import type { NodeData } from '../nodes/nodeData';

interface BridgeEventsDeps {
  workspaceId: string | null;
  nodesRef: MutableRefObject<CanvasNode[]>;
  edgesRef: MutableRefObject<CanvasEdge[]>;
  setNodes: Dispatch<SetStateAction<CanvasNode[]>>;
  setEdges: Dispatch<SetStateAction<CanvasEdge[]>>;
  setActiveEdgeIds: Dispatch<SetStateAction<string[]>>;
  openNodeBrowser(nodeId: string, label: string, url: string): void;
  /** Forgets the overlay target once the user closed the browser window. */
  onBrowserClosed(): void;
  normalizeDiagram(raw: unknown): DiagramDocument;
}

export function useBridgeEvents(deps: BridgeEventsDeps): void {
  // Listeners are installed once; they read the newest callbacks and lists through this reference.
  const latest = useRef(deps);
  latest.current = deps;

  useEffect(() => {
    const current = () => latest.current;

    // Adds an agent's node and its edge; the references are advanced at once so a second event in the same tick sees them.
    const addAgentNode = (data: NodeData, kind: AgentNodeKind, requesterId: string) => {
      const { nodesRef, edgesRef, setNodes, setEdges } = current();
      const position = agentNodePosition(requesterId, nodesRef.current, edgesRef.current);
      const node = toCanvasNode(data, position, AGENT_NODE_SIZES[kind]);
      nodesRef.current = withNode(nodesRef.current, node);
      edgesRef.current = withRequesterEdge(edgesRef.current, requesterId, data.id);
      setNodes((nodes) => withNode(nodes, node));
      setEdges((edges) => withRequesterEdge(edges, requesterId, data.id));
    };
    const onScreen = (nodeId: string) => current().nodesRef.current.some((node) => node.id === nodeId);

    const handlers: EventHandlers = {
      'nalvo-activity': (payload) => {
        const event = readActivityEvent(payload);
        if (!event) return;
        const edges = current().edgesRef.current;
        current().setActiveEdgeIds((ids) => applyActivity(ids, edges, event));
      },
      'nalvo-browser-open': (payload) => {
        const event = readBrowserOpenEvent(payload);
        if (!event || event.workspace_id !== current().workspaceId) return;
        if (event.created && !onScreen(event.node_id)) addAgentNode(browserNodeData(event), 'browser', event.requester_id);
        current().openNodeBrowser(event.node_id, event.label, event.url);
      },
      'browser-closed': () => current().onBrowserClosed(),
    };
    for (const kind of ['note', 'diagram', 'html'] as const) {
      handlers[CREATION_EVENTS[kind]] = (payload) => {
        const event = readNodeCreatedEvent(payload);
        if (!event || event.workspace_id !== current().workspaceId || onScreen(event.node_id)) return;
        const data = createdNodeData(kind, event, current().normalizeDiagram, (text, error) => console.error(text, error));
        addAgentNode(data, kind, event.requester_id);
      };
    }
    return listenWhileMounted(handlers);
  }, []);
}
