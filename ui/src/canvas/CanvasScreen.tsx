// The open workspace's screen: the sidebar and the canvas with its nodes, edges, bars and layers.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  applyEdgeChanges,
  applyNodeChanges,
  Background,
  BackgroundVariant,
  ConnectionMode,
  Controls,
  MiniMap,
  ReactFlow,
  SelectionMode,
  useReactFlow,
  type Connection,
  type EdgeChange,
  type NodeChange,
} from '@xyflow/react';
import { invoke } from '../shell/shell';
import { CanvasToolbar, type CreationTool } from '../chrome/CanvasToolbar';
import { ConnectToolbar } from '../chrome/ConnectToolbar';
import { SketchLayer } from '../chrome/SketchLayer';
import { SketchToolbar } from '../chrome/SketchToolbar';
import { DEFAULT_SKETCH, type SketchTool } from '../chrome/sketch';
import { useGraphSync } from '../graph/useGraphSync';
import { NODE_FILE_COMMAND } from '../nodes/nodeKinds';
import type { NodeKind } from '../nodes/nodeData';
import { Icon } from '../ui/Icon';
import { initialSidebarExpanded, storeSidebarExpanded } from '../workspace/sidebarStorage';
import type { WorkspaceHandle } from '../workspace/useWorkspace';
import {
  restoreCanvas,
  toEdgeRecord,
  toNodeRecord,
  type CanvasEdge,
  type CanvasNode,
  type SketchStroke,
} from '../workspace/workspaceDocument';
import { DeleteWorkspaceDialog } from '../workspaces/DeleteWorkspaceDialog';
import { NewWorkspaceDialog } from '../workspaces/NewWorkspaceDialog';
import type { WorkspacesHandle } from '../workspaces/useWorkspaces';
import type { WorkspaceIndexEntry } from '../workspaces/workspaceIndex';
import { WorkspaceList } from '../workspaces/WorkspaceList';
import { addUserEdge, countConnections } from './edges';
import { EmptyState } from './EmptyState';
import { acceptedLabel } from './labels';
import { MemoryRemovalDialog } from './MemoryRemovalDialog';
import { NodeCallbacksProvider, type NodeCallbacks } from './NodeCallbacks';
import { DiagramEditScope } from '../diagram/DiagramEditScope';
import { NodeFileWriter } from './nodeFiles';
import { nodeTypes } from './nodeTypes';
import { PlacementOverlay } from './PlacementOverlay';
import { Sidebar } from './Sidebar';
import { useTerminalLauncher } from '../launch/useTerminalLauncher';
import { useProfiles } from '../profiles/useProfiles';
import { useCanvasKeyboard } from './useCanvasKeyboard';
import { useNodeCreation } from './useNodeCreation';
import { useNodeRemoval } from './useNodeRemoval';
import { useBridgeEvents } from '../bridgeEvents/useBridgeEvents';
import type { OverlayTarget } from '../browser/browserOverlay';
import { useNodeBrowser } from '../browser/useNodeBrowser';
import { normalizeDiagram } from '../diagram/normalizeDiagram';
import { HtmlFullscreen } from '../html/HtmlFullscreen';
import { useNodeFileSync } from '../nodeSync/useNodeFileSync';
import { NoteFormatToolbar } from '../notes/NoteFormatToolbar';
import { TextFormatToolbar } from '../text/TextFormatToolbar';
import { CanvasMemoryDialog } from '../memoryEditor/CanvasMemoryDialog';
import { HarnessDialog } from '../harness/HarnessDialog';
import { useHarnessImport } from '../harness/useHarnessImport';

interface CanvasScreenProps {
  workspace: WorkspaceHandle;
  workspaces: WorkspacesHandle;
}

export function CanvasScreen({ workspace, workspaces }: CanvasScreenProps) {
  const { initial, save } = workspace;
  const workspaceId = workspaces.activeId;
  const reactFlow = useReactFlow<CanvasNode, CanvasEdge>();
  const restored = useMemo(() => restoreCanvas(initial), [initial]);

  const [nodes, setNodes] = useState<CanvasNode[]>(restored.nodes);
  const [edges, setEdges] = useState<CanvasEdge[]>(restored.edges);
  const [sidebarExpanded, setSidebarExpanded] = useState(() => initialSidebarExpanded(initial.sidebarExpanded));
  const [strokes, setStrokes] = useState<SketchStroke[]>(initial.sketchStrokes);
  const [tool, setTool] = useState<CreationTool>('select');
  const [sketchMode, setSketchMode] = useState(false);
  const [sketchTool, setSketchTool] = useState<SketchTool>(DEFAULT_SKETCH.tool);
  const [sketchColor, setSketchColor] = useState(DEFAULT_SKETCH.color);
  const [sketchWidth, setSketchWidth] = useState(DEFAULT_SKETCH.width);
  const [connectMode, setConnectMode] = useState(false);
  const [editorFocused, setEditorFocused] = useState(false);
  const focusedEditor = useRef<unknown>(null);
  const [minimapShown, setMinimapShown] = useState(false);
  const [htmlFullscreenId, setHtmlFullscreenId] = useState<string | null>(null);
  const [overlayNodeId, setOverlayNodeId] = useState<string | null>(null);
  const [activeEdgeIds, setActiveEdgeIds] = useState<string[]>([]);
  const [memoryDialogNodeId, setMemoryDialogNodeId] = useState<string | null>(null);
  const [newWorkspaceOpen, setNewWorkspaceOpen] = useState(false);
  const [workspaceToDelete, setWorkspaceToDelete] = useState<WorkspaceIndexEntry | null>(null);

  const nodesRef = useRef(nodes);
  const edgesRef = useRef(edges);
  nodesRef.current = nodes;
  edgesRef.current = edges;
  const fileWriter = useRef(new NodeFileWriter()).current;

  // Saving: the whole canvas after every change but the first render, and at the end of a pan or zoom.
  const latestDocument = useRef({ sidebarExpanded, strokes });
  latestDocument.current = { sidebarExpanded, strokes };
  const saveDocument = useCallback(() => {
    const viewport = reactFlow.getViewport();
    save({
      nodes: nodesRef.current.map(toNodeRecord),
      edges: edgesRef.current.map(toEdgeRecord),
      viewport: { x: viewport.x, y: viewport.y, zoom: viewport.zoom },
      sidebarExpanded: latestDocument.current.sidebarExpanded,
      sketchStrokes: latestDocument.current.strokes,
    });
  }, [reactFlow, save]);
  const saveDocumentRef = useRef(saveDocument);
  saveDocumentRef.current = saveDocument;
  // Only a change of the canvas's own data saves; the first render does not.
  const firstRender = useRef(true);
  useEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    saveDocumentRef.current();
  }, [nodes, edges, sidebarExpanded, strokes]);

  useEffect(() => storeSidebarExpanded(sidebarExpanded), [sidebarExpanded]);
  useGraphSync(nodes, edges, workspaceId);
  useNodeFileSync({ workspaceId, storedNodes: initial.nodes.map((record) => record.data), setNodes, normalize: normalizeDiagram, fileWriter });
  const setOverlayTarget = useCallback((target: OverlayTarget) => setOverlayNodeId(target.nodeId), []);
  const nodeBrowser = useNodeBrowser({ nodesRef, setNodes, setOverlayTarget });
  useBridgeEvents({
    workspaceId,
    nodesRef,
    edgesRef,
    setNodes,
    setEdges,
    setActiveEdgeIds,
    openNodeBrowser: nodeBrowser.openNodeBrowser,
    onBrowserClosed: () => setOverlayNodeId(null),
    normalizeDiagram,
  });

  useEffect(
    () => () => {
      invoke('close_browser_overlay').catch(() => {});
      fileWriter.flushAll();
    },
    [fileWriter],
  );

  const closeNodeBrowser = useCallback(() => {
    invoke('close_browser_overlay').catch((error) => console.error('Erro close_browser_overlay:', error));
    setOverlayNodeId(null);
  }, []);
  const onBrowserNodeRemoved = useCallback((nodeId: string) => {
    setOverlayNodeId((current) => {
      if (current !== nodeId) return current;
      invoke('close_browser_overlay').catch(() => {});
      return null;
    });
  }, []);

  const removal = useNodeRemoval({ nodes, nodesRef, setNodes, setEdges, workspaceId, onBrowserNodeRemoved });

  const harness = useHarnessImport(workspaces.create);
  const profiles = useProfiles();
  const defaultCwd = workspaces.index?.workspaces.find((entry) => entry.id === workspaceId)?.defaultCwd ?? '';
  const launcher = useTerminalLauncher({
    workspaceId,
    defaultCwd: defaultCwd === '' ? null : defaultCwd,
    nodes,
    profiles,
    onCreate: (data) => creation.addTerminal(data),
    onDismiss: () => creation.forgetPendingRect(),
  });
  const { openTerminalDialog } = launcher;
  const terminalDialogOpen = launcher.isTerminalDialogOpen;
  const creation = useNodeCreation({ setNodes, fileWriter, workspaceId, openTerminalDialog });

  const onUpdate = useCallback(
    (nodeId: string, patch: Record<string, unknown>) => {
      const node = nodesRef.current.find((candidate) => candidate.id === nodeId);
      if (!node) return;
      const merged = { ...patch };
      if (typeof patch.label === 'string') {
        const label = acceptedLabel(patch.label, nodesRef.current, nodeId);
        if (label === null) delete merged.label;
        else merged.label = label;
      }
      setNodes((current) => current.map((candidate) => (candidate.id === nodeId ? { ...candidate, data: { ...candidate.data, ...merged } } : candidate)));
      const fileKind = NODE_FILE_COMMAND[node.type as NodeKind];
      if ('content' in patch && fileKind) fileWriter.schedule(fileKind, workspaceId, nodeId, patch.content);
    },
    [fileWriter, workspaceId],
  );

  const callbacks = useMemo<NodeCallbacks>(
    () => ({
      onClose: removal.requestNodeRemoval,
      onUpdate,
      onEditorFocus: (editor) => {
        focusedEditor.current = editor;
        setEditorFocused(true);
      },
      onEditorBlur: () => setEditorFocused(false),
      onOpenMemory: setMemoryDialogNodeId,
      onOpenHtmlFullscreen: setHtmlFullscreenId,
      onOpenBrowser: nodeBrowser.onOpenBrowser,
      workspaceId,
    }),
    [onUpdate, removal.requestNodeRemoval, workspaceId, nodeBrowser.onOpenBrowser],
  );

  // An HTML full-screen view whose node is gone closes itself.
  useEffect(() => {
    if (htmlFullscreenId && !nodes.some((node) => node.id === htmlFullscreenId)) setHtmlFullscreenId(null);
  }, [htmlFullscreenId, nodes]);

  const deleteSelection = useCallback((): boolean => {
    const selectedNodes = nodesRef.current.filter((node) => node.selected);
    if (selectedNodes.length > 0) {
      for (const node of selectedNodes) removal.requestNodeRemoval(node.id);
      return true;
    }
    if (edgesRef.current.some((edge) => edge.selected)) {
      setEdges((current) => current.filter((edge) => !edge.selected));
      return true;
    }
    return false;
  }, [removal]);

  const modalOpen =
    terminalDialogOpen || launcher.isProfileDialogOpen || memoryDialogNodeId !== null || removal.confirmation !== null || newWorkspaceOpen || workspaceToDelete !== null || htmlFullscreenId !== null || harness.dialog !== null;

  useCanvasKeyboard({
    modalOpen,
    terminalDialogOpen,
    openTerminalDialog,
    addNoteAtCascade: () => creation.addNote(),
    escape: () => {
      setConnectMode(false);
      setSketchMode(false);
      setHtmlFullscreenId(null);
      if (overlayNodeId !== null) closeNodeBrowser();
    },
    deleteSelection,
  });

  // The minimap hides again on any mouse press outside it.
  useEffect(() => {
    if (!minimapShown) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (!target?.closest('.react-flow__minimap')) setMinimapShown(false);
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, [minimapShown]);

  const onNodesChange = useCallback((changes: NodeChange<CanvasNode>[]) => setNodes((current) => applyNodeChanges(changes, current)), []);
  const onEdgesChange = useCallback((changes: EdgeChange<CanvasEdge>[]) => setEdges((current) => applyEdgeChanges(changes, current)), []);
  const onConnect = useCallback((connection: Connection) => setEdges((current) => addUserEdge(current, connection)), []);

  const selected = nodes.filter((node) => node.selected);
  const single = selected.length === 1 ? selected[0] : null;
  const connectBarVisible = !!single && (single.type === 'terminal' || single.type === 'note') && !editorFocused;
  const selectedTexts = selected.filter((node) => node.type === 'text');
  const singleText = selectedTexts.length === 1 ? selectedTexts[0] : null;
  const htmlFullscreenNode = htmlFullscreenId ? nodes.find((node) => node.id === htmlFullscreenId) : undefined;
  const activeIds = useMemo(() => new Set(activeEdgeIds), [activeEdgeIds]);
  const shownEdges = useMemo(
    () => (activeIds.size === 0 ? edges : edges.map((edge) => (activeIds.has(edge.id) ? { ...edge, className: 'edge-active' } : edge))),
    [edges, activeIds],
  );
  return (
    <div className={`app-root ${sidebarExpanded ? 'sidebar-expanded' : 'sidebar-collapsed'}`}>
      <Sidebar expanded={sidebarExpanded} onToggle={() => setSidebarExpanded((value) => !value)} nodeCount={nodes.length}>
        <WorkspaceList
          workspaces={workspaces}
          expanded={sidebarExpanded}
          onNewWorkspace={() => setNewWorkspaceOpen(true)}
          onDeleteWorkspace={setWorkspaceToDelete}
          onImportHarness={() => void harness.chooseHarnessFolder()}
        />
      </Sidebar>
      <main className="main-area">
        <div className={`canvas-wrapper${connectMode ? ' connect-mode' : ''}`}>
          <NodeCallbacksProvider value={callbacks}>
            <DiagramEditScope nodes={nodes} onUpdate={onUpdate} editorFocused={editorFocused}>
            <ReactFlow<CanvasNode, CanvasEdge>
              nodes={nodes}
              edges={shownEdges}
              nodeTypes={nodeTypes}
              onNodesChange={onNodesChange}
              onEdgesChange={onEdgesChange}
              onConnect={onConnect}
              isValidConnection={(connection) => connection.source !== connection.target}
              connectionMode={ConnectionMode.Loose}
              connectionLineStyle={{ stroke: '#0ea5a4', strokeWidth: 2 }}
              defaultEdgeOptions={{ animated: true }}
              defaultViewport={initial.viewport ?? { x: 0, y: 0, zoom: 1 }}
              minZoom={0.3}
              maxZoom={2}
              zoomOnScroll
              panOnScroll={false}
              zoomOnDoubleClick={false}
              panOnDrag={[0, 1, 2]}
              selectionKeyCode="Control"
              selectionMode={SelectionMode.Partial}
              selectNodesOnDrag={false}
              deleteKeyCode={null}
              onMoveEnd={saveDocument}
              onPaneClick={() => setConnectMode(false)}
              onPaneContextMenu={(event) => event.preventDefault()}
              proOptions={{ hideAttribution: true }}
            >
              <Background variant={BackgroundVariant.Dots} gap={20} size={1} color="#2a2a2a" />
              <Controls showInteractive={false} className="canvas-controls" />
              {minimapShown && (
                <MiniMap
                  pannable
                  zoomable
                  maskColor="rgba(10, 10, 10, 0.7)"
                  nodeColor={(node) => (node.type === 'terminal' ? '#0ea5a4' : '#3a3a3a')}
                />
              )}
            </ReactFlow>
            </DiagramEditScope>
          </NodeCallbacksProvider>
          {!minimapShown && (
            <button type="button" className="minimap-toggle" title="Mostrar minimapa" aria-label="Mostrar minimapa" onClick={() => setMinimapShown(true)}>
              <Icon name="map" />
            </button>
          )}
          {nodes.length === 0 && <EmptyState />}
          <CanvasToolbar tool={tool} onToolChange={setTool} sketchMode={sketchMode} onToggleSketch={() => setSketchMode((on) => !on)} />
          <ConnectToolbar
            visible={connectBarVisible}
            connectMode={connectMode}
            connections={single ? countConnections(edges, single.id) : 0}
            onToggle={() => setConnectMode((on) => !on)}
          />
          <NoteFormatToolbar editor={focusedEditor.current} visible={editorFocused} />
          <TextFormatToolbar node={singleText} visible={singleText !== null && !editorFocused} update={onUpdate} />
          {tool !== 'select' && (
            <PlacementOverlay
              kind={tool}
              onPlace={(kind, rect) => {
                setTool('select');
                creation.placeNewNode(kind, rect);
              }}
              onCancel={() => setTool('select')}
            />
          )}
          <SketchLayer active={sketchMode} strokes={strokes} color={sketchColor} width={sketchWidth} tool={sketchTool} commit={setStrokes} />
          {sketchMode && (
            <SketchToolbar
              tool={sketchTool}
              color={sketchColor}
              width={sketchWidth}
              hasStrokes={strokes.length > 0}
              onTool={setSketchTool}
              onColor={setSketchColor}
              onWidth={setSketchWidth}
              onClear={() => setStrokes([])}
              onExit={() => setSketchMode(false)}
            />
          )}
        </div>
      </main>
      {htmlFullscreenNode && (
        <HtmlFullscreen label={htmlFullscreenNode.data.label} content={htmlFullscreenNode.data.content} onClose={() => setHtmlFullscreenId(null)} />
      )}
      {launcher.dialogs}
      {memoryDialogNodeId !== null && (
        <CanvasMemoryDialog
          workspaceId={workspaceId}
          node={nodes.find((node) => node.id === memoryDialogNodeId)?.data}
          onUpdate={onUpdate}
          onClose={() => setMemoryDialogNodeId(null)}
        />
      )}
      {harness.dialog && (
        <HarnessDialog state={harness.dialog} busy={harness.busy} onImport={() => void harness.importHarness()} onClose={harness.close} />
      )}
      {removal.confirmation && (
        <MemoryRemovalDialog
          confirmation={removal.confirmation}
          workspaceId={workspaceId}
          onCancel={removal.cancelConfirmation}
          onConfirm={removal.confirmRemoval}
        />
      )}
      {newWorkspaceOpen && (
        <NewWorkspaceDialog
          workspaceCount={workspaces.index?.workspaces.length ?? 0}
          onCancel={() => setNewWorkspaceOpen(false)}
          onCreate={(name, folder) => {
            setNewWorkspaceOpen(false);
            workspaces.create(name, null, undefined, folder).catch(() => {});
          }}
        />
      )}
      {workspaceToDelete && (
        <DeleteWorkspaceDialog
          name={workspaceToDelete.name}
          onCancel={() => setWorkspaceToDelete(null)}
          onConfirm={() => {
            const id = workspaceToDelete.id;
            setWorkspaceToDelete(null);
            void workspaces.remove(id);
          }}
        />
      )}
    </div>
  );
}
