// The formats of the note format bar, in order, with what each toggles and when it is marked.
import type { ChainedCommands } from '@tiptap/core';

export interface NoteFormat {
  id: string;
  tip: string;
  /** The node or mark name the editor reports as active. */
  name: string;
  attributes?: Record<string, unknown>;
  toggle(chain: ChainedCommands): ChainedCommands;
}

/** null stands for a separator. */
export const NOTE_FORMATS: Array<NoteFormat | null> = [
  { id: 'bold', tip: 'Negrito', name: 'bold', toggle: (chain) => chain.toggleBold() },
  { id: 'italic', tip: 'Itálico', name: 'italic', toggle: (chain) => chain.toggleItalic() },
  { id: 'strike', tip: 'Tachado', name: 'strike', toggle: (chain) => chain.toggleStrike() },
  { id: 'code', tip: 'Código', name: 'code', toggle: (chain) => chain.toggleCode() },
  null,
  { id: 'h1', tip: 'Título 1', name: 'heading', attributes: { level: 1 }, toggle: (chain) => chain.toggleHeading({ level: 1 }) },
  { id: 'h2', tip: 'Título 2', name: 'heading', attributes: { level: 2 }, toggle: (chain) => chain.toggleHeading({ level: 2 }) },
  { id: 'h3', tip: 'Título 3', name: 'heading', attributes: { level: 3 }, toggle: (chain) => chain.toggleHeading({ level: 3 }) },
  null,
  { id: 'bulletList', tip: 'Lista', name: 'bulletList', toggle: (chain) => chain.toggleBulletList() },
  { id: 'orderedList', tip: 'Lista numerada', name: 'orderedList', toggle: (chain) => chain.toggleOrderedList() },
  { id: 'blockquote', tip: 'Citação', name: 'blockquote', toggle: (chain) => chain.toggleBlockquote() },
];
