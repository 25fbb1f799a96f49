// Holds the editing state of the one selected diagram and turns handler calls into state and content changes.
import { useMemo, useRef, useState } from 'react';
import type { BoxShape, DiagramDocument } from './diagramDocument';
import * as rules from './diagramEdit';
import type { DiagramEditState, EditOutcome } from './diagramEdit';
import type { DiagramEdit } from './DiagramEditContext';
import { normalizeDiagram } from './normalizeDiagram';

export interface DiagramEditNode {
  id: string;
  type?: string;
  selected?: boolean;
  data: Record<string, unknown>;
}

export interface DiagramToolbarActions {
  addBox(): void;
  toggleConnect(): void;
  selectAll(): void;
  setColor(color: string): void;
  setShape(shape: BoxShape): void;
  deleteBoxes(): void;
  deleteArrow(): void;
}

export interface DiagramEditHandle {
  value: DiagramEdit;
  /** The content of the diagram being edited, or an empty document. */
  content: DiagramDocument;
  actions: DiagramToolbarActions;
}

const EMPTY: DiagramDocument = { boxes: [], arrows: [] };

export function useDiagramEditState(nodes: DiagramEditNode[], onUpdate: (nodeId: string, patch: Record<string, unknown>) => void): DiagramEditHandle {
  const [stored, setStored] = useState<DiagramEditState | null>(null);
  const edit = rules.followSelection(stored, rules.singleSelectedDiagram(nodes));
  // Following the selection during render keeps the state from lagging one frame behind it.
  if (edit !== stored) setStored(edit);

  // Handlers read and write the newest state through refs, so two calls in one tick see each other.
  const editRef = useRef(edit);
  editRef.current = edit;
  const nodesRef = useRef(nodes);
  nodesRef.current = nodes;
  const onUpdateRef = useRef(onUpdate);
  onUpdateRef.current = onUpdate;

  const editedNode = edit ? nodes.find((node) => node.id === edit.nodeId) : undefined;
  const editedContent = editedNode?.data.content;
  const content = useMemo(() => (editedContent === undefined ? EMPTY : normalizeDiagram(editedContent)), [editedContent]);

  return useMemo(() => {
    const contentOf = (nodeId: string): DiagramDocument =>
      normalizeDiagram(nodesRef.current.find((node) => node.id === nodeId)?.data.content);
    const store = (next: DiagramEditState | null) => {
      editRef.current = next;
      setStored(next);
    };
    const apply = (nodeId: string, outcome: { edit: DiagramEditState | null; content?: DiagramDocument }) => {
      if (outcome.content) onUpdateRef.current(nodeId, { content: outcome.content });
      store(outcome.edit);
    };
    const act = (action: (state: DiagramEditState, document: DiagramDocument) => EditOutcome) => () => {
      const state = editRef.current;
      if (state) apply(state.nodeId, action(state, contentOf(state.nodeId)));
    };
    const value: Omit<DiagramEdit, 'edit'> = {
      selectBox: (nodeId, boxId, additive) => apply(nodeId, rules.selectBox(editRef.current, nodeId, boxId, additive, contentOf(nodeId))),
      selectBoxes: (nodeId, boxIds) => store(rules.selectBoxes(editRef.current, nodeId, boxIds)),
      selectArrow: (nodeId, arrowIndex) => store(rules.selectArrow(editRef.current, nodeId, arrowIndex)),
      clearSelection: (nodeId) => store(rules.clearSelection(editRef.current, nodeId)),
    };
    const actions: DiagramToolbarActions = {
      addBox: act(rules.addBoxAction),
      toggleConnect: act((state) => rules.toggleConnectAction(state)),
      selectAll: act(rules.selectAllAction),
      setColor: (color) => act((state, document) => rules.setColorAction(state, document, color))(),
      setShape: (shape) => act((state, document) => rules.setShapeAction(state, document, shape))(),
      deleteBoxes: act(rules.deleteBoxesAction),
      deleteArrow: act(rules.deleteArrowAction),
    };
    return { value: { ...value, edit }, content, actions };
  }, [edit, content]);
}
