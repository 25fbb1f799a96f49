// Which node kinds keep a file of their own, and its command family.
import type { NodeKind } from './nodeData';

/** Which file command family a kind's document uses, if any. */
export const NODE_FILE_COMMAND: Partial<Record<NodeKind, 'note' | 'diagram' | 'html'>> = {
  note: 'note',
  diagram: 'diagram',
  html: 'html',
};
