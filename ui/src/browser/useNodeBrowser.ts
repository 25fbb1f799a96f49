// Opens the browser window for a browser node and keeps the node's URL in step with it.
import { useCallback, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { invoke } from '../shell/shell';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { browserOpenRequest, overlayUrl, withBrowserUrl, type OverlayTarget } from './browserOverlay';

interface NodeBrowserDeps {
  nodesRef: MutableRefObject<CanvasNode[]>;
  setNodes: Dispatch<SetStateAction<CanvasNode[]>>;
  /** Receives the new overlay target of the screen. */
  setOverlayTarget(target: OverlayTarget): void;
}

export function useNodeBrowser({ nodesRef, setNodes, setOverlayTarget }: NodeBrowserDeps) {
  const openNodeBrowser = useCallback(
    (nodeId: string, label: string, urlText: string) => {
      const url = overlayUrl(urlText);
      setOverlayTarget({ nodeId, label, url });
      invoke('open_browser_overlay', { url }).catch((error) => console.error(`Erro open_browser_overlay[${nodeId}]:`, error));
      setNodes((nodes) => withBrowserUrl(nodes, nodeId, url));
    },
    [setNodes, setOverlayTarget],
  );

  const onOpenBrowser = useCallback(
    (nodeId: string) => {
      const request = browserOpenRequest(nodesRef.current, nodeId);
      if (request) openNodeBrowser(request.nodeId, request.label, request.url);
    },
    [nodesRef, openNodeBrowser],
  );

  return { openNodeBrowser, onOpenBrowser };
}
