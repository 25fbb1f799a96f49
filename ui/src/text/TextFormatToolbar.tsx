// The text format bar: size, weight, slant, alignment and colour of the one selected text node.
import type { ReactNode } from 'react';
import { DEFAULT_TEXT_SWATCH, TEXT_ALIGNS, TEXT_COLORS, TEXT_SIZES, textFormatState, type TextAlign } from './textFormat';

interface TextFormatToolbarProps {
  node: { id: string; data: Record<string, unknown> } | null;
  visible: boolean;
  update(nodeId: string, patch: Record<string, unknown>): void;
}

const ALIGN_LINES: Record<TextAlign, Array<[number, number]>> = {
  left: [[1, 14], [1, 10], [1, 12]],
  center: [[1, 14], [3, 10], [2, 12]],
  right: [[1, 14], [5, 10], [3, 12]],
};

function AlignIcon({ align }: { align: TextAlign }) {
  return (
    <svg viewBox="0 0 16 16" width="16" height="16" fill="currentColor" aria-hidden="true">
      {ALIGN_LINES[align].map(([x, width], index) => (
        <rect key={index} x={x} y={3 + index * 4} width={width} height="1.6" rx=".8" />
      ))}
    </svg>
  );
}

function FormatButton({ tip, marked, onClick, children }: { tip: string; marked: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      className={`fmt-btn${marked ? ' marked' : ''}`}
      title={tip}
      aria-label={tip}
      aria-pressed={marked}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function TextFormatToolbar({ node, visible, update }: TextFormatToolbarProps) {
  if (!node) return <div className="fmt-toolbar" aria-hidden="true" />;
  const state = textFormatState(node.data);
  const send = (patch: Record<string, unknown>) => update(node.id, patch);
  return (
    <div className={`fmt-toolbar${visible ? ' visible' : ''}`} aria-hidden={!visible}>
      {TEXT_SIZES.map(({ name, size }) => (
        <FormatButton key={name} tip={`Tamanho ${name}`} marked={state.fontSize === size} onClick={() => send({ fontSize: size })}>
          {name}
        </FormatButton>
      ))}
      <span className="fmt-sep" />
      <FormatButton tip="Negrito" marked={state.bold} onClick={() => send({ bold: !state.bold })}>
        <b>B</b>
      </FormatButton>
      <FormatButton tip="Itálico" marked={state.italic} onClick={() => send({ italic: !state.italic })}>
        <i>I</i>
      </FormatButton>
      <span className="fmt-sep" />
      {TEXT_ALIGNS.map(({ align, tip }) => (
        <FormatButton key={align} tip={tip} marked={state.align === align} onClick={() => send({ align })}>
          <AlignIcon align={align} />
        </FormatButton>
      ))}
      <span className="fmt-sep" />
      {TEXT_COLORS.map(({ name, value }) => (
        <button
          key={name}
          type="button"
          className={`fmt-swatch${state.color === value ? ' marked' : ''}`}
          title={name}
          aria-label={name}
          aria-pressed={state.color === value}
          style={{ background: value ?? DEFAULT_TEXT_SWATCH }}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => send({ color: value })}
        />
      ))}
    </div>
  );
}
