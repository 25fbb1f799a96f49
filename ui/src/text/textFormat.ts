// The text node's style: the sizes, colours and alignments of its format bar and how data becomes style.
export type TextAlign = 'left' | 'center' | 'right';

export const DEFAULT_TEXT_SIZE = 16;
export const DEFAULT_TEXT_SWATCH = '#e5e5e5';

export const TEXT_SIZES: Array<{ name: string; size: number }> = [
  { name: 'P', size: 16 },
  { name: 'M', size: 22 },
  { name: 'G', size: 32 },
  { name: 'GG', size: 48 },
];

export const TEXT_COLORS: Array<{ name: string; value: string | null }> = [
  { name: 'Padrão', value: null },
  { name: 'Teal', value: '#5eead4' },
  { name: 'Azul', value: '#60a5fa' },
  { name: 'Verde', value: '#4ade80' },
  { name: 'Amarelo', value: '#fcd34d' },
  { name: 'Laranja', value: '#fb923c' },
  { name: 'Vermelho', value: '#f87171' },
  { name: 'Roxo', value: '#c084fc' },
  { name: 'Rosa', value: '#f472b6' },
];

export const TEXT_ALIGNS: Array<{ align: TextAlign; tip: string }> = [
  { align: 'left', tip: 'Alinhar à esquerda' },
  { align: 'center', tip: 'Centralizar' },
  { align: 'right', tip: 'Alinhar à direita' },
];

/** The values the format bar marks, with the defaults of absent keys. */
export function textFormatState(data: Record<string, unknown>): { fontSize: number; color: string | null; bold: boolean; italic: boolean; align: TextAlign } {
  return {
    fontSize: typeof data.fontSize === 'number' ? data.fontSize : DEFAULT_TEXT_SIZE,
    color: typeof data.color === 'string' ? data.color : null,
    bold: data.bold === true,
    italic: data.italic === true,
    align: data.align === 'center' || data.align === 'right' ? data.align : 'left',
  };
}

/** The inline style both views of a text node use. */
export function textNodeStyle(data: Record<string, unknown>): Record<string, string | number> {
  const state = textFormatState(data);
  const style: Record<string, string | number> = { fontSize: state.fontSize, textAlign: state.align };
  if (state.color !== null) style.color = state.color;
  if (state.bold) style.fontWeight = 700;
  if (state.italic) style.fontStyle = 'italic';
  return style;
}
