// Renders one node component the way the canvas does, with recorded callbacks.
import type { ComponentType } from 'react';
import { render } from '@testing-library/react';
import { ReactFlowProvider, type NodeProps } from '@xyflow/react';
import { vi } from 'vitest';
import { NodeCallbacksProvider, type NodeCallbacks } from '../canvas/NodeCallbacks';
import type { NodeData } from '../nodes/nodeData';
import type { CanvasNode } from '../workspace/workspaceDocument';

export function recordingCallbacks(): NodeCallbacks & { [K in keyof NodeCallbacks]: NodeCallbacks[K] } {
  return {
    onClose: vi.fn(),
    onUpdate: vi.fn(),
    onEditorFocus: vi.fn(),
    onEditorBlur: vi.fn(),
    onOpenMemory: vi.fn(),
    onOpenHtmlFullscreen: vi.fn(),
    onOpenBrowser: vi.fn(),
    workspaceId: 'ws-a',
  };
}

export function renderNode(Component: ComponentType<NodeProps<CanvasNode>>, data: NodeData, selected = false, callbacks = recordingCallbacks()) {
  const props = {
    id: data.id,
    data,
    type: data.kind,
    selected,
    dragging: false,
    zIndex: 0,
    selectable: true,
    deletable: true,
    draggable: true,
    isConnectable: true,
    positionAbsoluteX: 0,
    positionAbsoluteY: 0,
  } as NodeProps<CanvasNode>;
  const view = (nextData: NodeData, nextSelected = selected) => (
    <ReactFlowProvider>
      <NodeCallbacksProvider value={callbacks}>
        <Component {...props} data={nextData} selected={nextSelected} />
      </NodeCallbacksProvider>
    </ReactFlowProvider>
  );
  const result = render(view(data));
  return { ...result, callbacks, rerenderWith: (nextData: NodeData, nextSelected?: boolean) => result.rerender(view(nextData, nextSelected)) };
}
