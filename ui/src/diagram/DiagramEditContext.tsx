// The channel through which the canvas hands the diagram editing state to the diagram nodes.
import { createContext, useContext, type ReactNode } from 'react';
import type { DiagramEditState } from './diagramEdit';

export interface DiagramEdit {
  edit: DiagramEditState | null;
  selectBox(nodeId: string, boxId: string, additive: boolean): void;
  selectBoxes(nodeId: string, boxIds: string[]): void;
  selectArrow(nodeId: string, arrowIndex: number): void;
  clearSelection(nodeId: string): void;
}

const ignore = () => {};

const NO_DIAGRAM_EDIT: DiagramEdit = {
  edit: null,
  selectBox: ignore,
  selectBoxes: ignore,
  selectArrow: ignore,
  clearSelection: ignore,
};

const DiagramEditContext = createContext<DiagramEdit>(NO_DIAGRAM_EDIT);

export function DiagramEditProvider({ value, children }: { value: DiagramEdit; children: ReactNode }) {
  return <DiagramEditContext.Provider value={value}>{children}</DiagramEditContext.Provider>;
}

/** The editing state and its handlers; without a provider, no state and handlers that do nothing. */
export function useDiagramEdit(): DiagramEdit {
  return useContext(DiagramEditContext);
}
