// Background colours a note can take, in the order of the colour panel.

export interface NoteColor {
  name: string;
  value: string | null;
}

export const NOTE_COLORS: NoteColor[] = [
  { name: 'Padrão', value: null },
  { name: 'Teal', value: '#134e4a' },
  { name: 'Azul', value: '#1e3a5f' },
  { name: 'Roxo', value: '#3b2f5e' },
  { name: 'Verde', value: '#1e3d2f' },
  { name: 'Vinho', value: '#4a2530' },
  { name: 'Âmbar', value: '#3d3320' },
  { name: 'Cinza', value: '#2f2f2f' },
];

/** A note without a colour counts as the default one. */
export function noteBackground(bgColor: unknown): string | null {
  return typeof bgColor === 'string' && bgColor !== '' ? bgColor : null;
}
