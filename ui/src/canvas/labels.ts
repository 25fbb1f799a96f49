// Label rules: unique among terminals and notes, compared trimmed and case-insensitively.

export interface LabeledNode {
  id: string;
  data: { kind: string; label?: unknown };
}

const COUNTED_KINDS = new Set(['terminal', 'note']);

function normalizeLabel(label: unknown): string {
  return typeof label === 'string' ? label.trim().toLowerCase() : '';
}

export function isLabelTaken(label: string, nodes: LabeledNode[], exceptId?: string): boolean {
  const wanted = normalizeLabel(label);
  if (wanted === '') return false;
  return nodes.some(
    (node) => node.id !== exceptId && COUNTED_KINDS.has(node.data.kind) && normalizeLabel(node.data.label) === wanted,
  );
}

/** prefix-N with the smallest N from 1 that is not taken. */
export function nextFreeLabel(prefix: string, nodes: LabeledNode[]): string {
  for (let n = 1; ; n += 1) {
    const label = `${prefix}-${n}`;
    if (!isLabelTaken(label, nodes)) return label;
  }
}

/** prefix-N where N is one more than the nodes of that kind (it can repeat after a removal). */
export function countedLabel(prefix: string, kind: string, nodes: LabeledNode[]): string {
  return `${prefix}-${nodes.filter((node) => node.data.kind === kind).length + 1}`;
}

/** Judges a label in a patch: the trimmed label, or null when it must be dropped. */
export function acceptedLabel(label: string, nodes: LabeledNode[], nodeId: string): string | null {
  const trimmed = label.trim();
  if (trimmed === '' || isLabelTaken(trimmed, nodes, nodeId)) return null;
  return trimmed;
}
