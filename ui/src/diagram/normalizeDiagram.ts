// Turns any parsed value into a valid diagram: unique ids, arrows between existing boxes, known keys only.
import { BOX_SHAPES, isFiniteNumber, type BoxShape, type DiagramArrow, type DiagramBox, type DiagramDocument } from './diagramDocument';

const COLOR_PATTERN = /^#[0-9a-fA-F]{3,8}$/;
const SLUG_LIMIT = 24;

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;
const isBlank = (text: string) => text.trim() === '';
const listOf = (value: unknown, key: string): unknown[] => {
  const list = isRecord(value) ? value[key] : undefined;
  return Array.isArray(list) ? list : [];
};

/** The id a box gets from its text: lower case, accents dropped, other runs of characters as "-". */
export function slugifyBoxText(text: string): string {
  const slug = text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, SLUG_LIMIT);
  return slug === '' ? 'box' : slug;
}

function normalizeBoxes(entries: unknown[]): DiagramBox[] {
  const used = new Set<string>();
  const boxes: DiagramBox[] = [];
  let counter = 1;
  for (const entry of entries) {
    if (!isRecord(entry)) continue;
    const text = typeof entry.text === 'string' ? entry.text : typeof entry.label === 'string' ? entry.label : '';
    let base: string;
    if (typeof entry.id === 'string' && !isBlank(entry.id)) base = entry.id.trim();
    else if (!isBlank(text)) base = slugifyBoxText(text);
    else base = `b${counter++}`;
    let id = base;
    for (let n = 2; used.has(id); n += 1) id = `${base}-${n}`;
    used.add(id);
    const box: DiagramBox = { id, text: text === '' ? id : text };
    if (isFiniteNumber(entry.x) && isFiniteNumber(entry.y)) {
      box.x = entry.x;
      box.y = entry.y;
    }
    if (typeof entry.color === 'string' && COLOR_PATTERN.test(entry.color)) box.color = entry.color;
    if (typeof entry.shape === 'string' && (BOX_SHAPES as string[]).includes(entry.shape)) box.shape = entry.shape as BoxShape;
    boxes.push(box);
  }
  return boxes;
}

function normalizeArrows(entries: unknown[], boxIds: Set<string>): DiagramArrow[] {
  const arrows: DiagramArrow[] = [];
  const kept = new Map<string, DiagramArrow>();
  for (const entry of entries) {
    if (!isRecord(entry)) continue;
    const from = typeof entry.from === 'string' ? entry.from.trim() : '';
    const to = typeof entry.to === 'string' ? entry.to.trim() : '';
    if (!boxIds.has(from) || !boxIds.has(to) || from === to) continue;
    const label = typeof entry.label === 'string' && !isBlank(entry.label) ? entry.label.trim() : undefined;
    const key = JSON.stringify([from, to]);
    const earlier = kept.get(key);
    if (earlier) {
      if (label !== undefined && earlier.label === undefined) earlier.label = label;
      continue;
    }
    const arrow: DiagramArrow = label === undefined ? { from, to } : { from, to, label };
    kept.set(key, arrow);
    arrows.push(arrow);
  }
  return arrows;
}

/** A valid document from any value; what cannot be repaired is dropped. */
export function normalizeDiagram(value: unknown): DiagramDocument {
  const boxes = normalizeBoxes(listOf(value, 'boxes'));
  const arrows = normalizeArrows(listOf(value, 'arrows'), new Set(boxes.map((box) => box.id)));
  return { boxes, arrows };
}
