// What every node kind needs from the canvas: smallest size, handles and header icon.
import type { NodeKind } from './nodeData';

export interface NodeKindInfo {
  minWidth: number;
  minHeight: number;
  handles: boolean;
  icon: string;
}

export const NODE_KIND_INFO: Record<NodeKind, NodeKindInfo> = {
  terminal: { minWidth: 280, minHeight: 180, handles: true, icon: 'terminal' },
  note: { minWidth: 280, minHeight: 180, handles: true, icon: 'description' },
  text: { minWidth: 60, minHeight: 30, handles: false, icon: 'title' },
  diagram: { minWidth: 220, minHeight: 160, handles: true, icon: 'account_tree' },
  html: { minWidth: 240, minHeight: 180, handles: true, icon: 'code' },
  browser: { minWidth: 220, minHeight: 140, handles: true, icon: 'language' },
};

/** Which file command family a kind's document uses, if any. */
export const NODE_FILE_COMMAND: Partial<Record<NodeKind, 'note' | 'diagram' | 'html'>> = {
  note: 'note',
  diagram: 'diagram',
  html: 'html',
};
