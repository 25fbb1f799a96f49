// The rules of the one diagram being edited: selection, connecting, and the toolbar's actions.
import { DEFAULT_BOX_COLOR, DEFAULT_BOX_SHAPE, type BoxShape, type DiagramDocument } from './diagramDocument';
import { addDiagramArrow, addDiagramBox, removeDiagramArrow, removeDiagramBoxes, setBoxColor, setBoxShape } from './diagramOperations';

export interface DiagramEditState {
  nodeId: string;
  boxIds: string[];
  arrowIndex: number | null;
  connecting: boolean;
  connectFrom: string | null;
}

/** A new editing state, and the diagram's new content when the rule changed it. */
export interface EditOutcome {
  edit: DiagramEditState;
  content?: DiagramDocument;
}

export const emptyDiagramEdit = (nodeId: string): DiagramEditState => ({
  nodeId,
  boxIds: [],
  arrowIndex: null,
  connecting: false,
  connectFrom: null,
});

/** Kept while the same diagram is the single selection, fresh for another one, gone otherwise. */
export function followSelection(edit: DiagramEditState | null, singleDiagramId: string | null): DiagramEditState | null {
  if (singleDiagramId === null) return null;
  return edit && edit.nodeId === singleDiagramId ? edit : emptyDiagramEdit(singleDiagramId);
}

/** The id of the one selected node when it is a diagram, else null. */
export function singleSelectedDiagram(nodes: Array<{ id: string; type?: string; selected?: boolean }>): string | null {
  const selected = nodes.filter((node) => node.selected);
  return selected.length === 1 && selected[0].type === 'diagram' ? selected[0].id : null;
}

const owns = (edit: DiagramEditState | null, nodeId: string): edit is DiagramEditState => edit !== null && edit.nodeId === nodeId;
const unchanged = (edit: DiagramEditState | null) => ({ edit });

/** A click on a box: the connect steps while connecting, else (additive) selection. */
export function selectBox(
  edit: DiagramEditState | null,
  nodeId: string,
  boxId: string,
  additive: boolean,
  content: DiagramDocument,
): { edit: DiagramEditState | null; content?: DiagramDocument } {
  if (!owns(edit, nodeId)) return unchanged(edit);
  if (edit.connecting) {
    if (edit.connectFrom === null) return { edit: { ...edit, connectFrom: boxId } };
    if (edit.connectFrom === boxId) return { edit: { ...edit, connectFrom: null } };
    const next = addDiagramArrow(content, edit.connectFrom, boxId);
    const ended = { ...edit, connecting: false, connectFrom: null };
    return next === content ? { edit: ended } : { edit: ended, content: next };
  }
  const boxIds = additive
    ? edit.boxIds.includes(boxId)
      ? edit.boxIds.filter((id) => id !== boxId)
      : [...edit.boxIds, boxId]
    : [boxId];
  return { edit: { ...edit, boxIds, arrowIndex: null } };
}

const idle = (edit: DiagramEditState | null, nodeId: string): edit is DiagramEditState => owns(edit, nodeId) && !edit.connecting;

export function selectBoxes(edit: DiagramEditState | null, nodeId: string, boxIds: string[]): DiagramEditState | null {
  return idle(edit, nodeId) ? { ...edit, boxIds, arrowIndex: null } : edit;
}

export function selectArrow(edit: DiagramEditState | null, nodeId: string, arrowIndex: number): DiagramEditState | null {
  return idle(edit, nodeId) ? { ...edit, boxIds: [], arrowIndex } : edit;
}

export function clearSelection(edit: DiagramEditState | null, nodeId: string): DiagramEditState | null {
  return idle(edit, nodeId) ? { ...edit, boxIds: [], arrowIndex: null } : edit;
}

/** Toolbar: the new box becomes the only selection, connecting off. */
export function addBoxAction(edit: DiagramEditState, content: DiagramDocument): EditOutcome {
  const added = addDiagramBox(content);
  return { edit: { ...edit, boxIds: [added.id], arrowIndex: null, connecting: false, connectFrom: null }, content: added.content };
}

/** Toolbar: connect mode on or off, starting from nothing selected. */
export function toggleConnectAction(edit: DiagramEditState): EditOutcome {
  return { edit: { ...edit, connecting: !edit.connecting, connectFrom: null, boxIds: [], arrowIndex: null } };
}

export function selectAllAction(edit: DiagramEditState, content: DiagramDocument): EditOutcome {
  if (edit.connecting || content.boxes.length === 0) return { edit };
  return { edit: { ...edit, boxIds: content.boxes.map((box) => box.id), arrowIndex: null, connecting: false, connectFrom: null } };
}

export function setColorAction(edit: DiagramEditState, content: DiagramDocument, color: string): EditOutcome {
  return edit.boxIds.length === 0 ? { edit } : { edit, content: setBoxColor(content, edit.boxIds, color) };
}

export function setShapeAction(edit: DiagramEditState, content: DiagramDocument, shape: BoxShape): EditOutcome {
  return edit.boxIds.length === 0 ? { edit } : { edit, content: setBoxShape(content, edit.boxIds, shape) };
}

export function deleteBoxesAction(edit: DiagramEditState, content: DiagramDocument): EditOutcome {
  if (edit.boxIds.length === 0) return { edit };
  return { edit: { ...edit, boxIds: [], arrowIndex: null }, content: removeDiagramBoxes(content, edit.boxIds) };
}

export function deleteArrowAction(edit: DiagramEditState, content: DiagramDocument): EditOutcome {
  if (edit.arrowIndex === null) return { edit };
  return { edit: { ...edit, arrowIndex: null }, content: removeDiagramArrow(content, edit.arrowIndex) };
}

/** The colour and shape the toolbar marks: only with exactly one box selected. */
export function markedBoxLook(edit: DiagramEditState | null, content: DiagramDocument): { color: string; shape: BoxShape } | null {
  if (!edit || edit.boxIds.length !== 1) return null;
  const box = content.boxes.find((candidate) => candidate.id === edit.boxIds[0]);
  if (!box) return null;
  return { color: (box.color ?? DEFAULT_BOX_COLOR).toLowerCase(), shape: box.shape ?? DEFAULT_BOX_SHAPE };
}
