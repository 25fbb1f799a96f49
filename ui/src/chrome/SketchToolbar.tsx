// The sketch bar: pen, eraser, colours, widths, clear and exit.
import { Icon } from '../ui/Icon';
import { SKETCH_PALETTE, SKETCH_WIDTHS, type SketchTool } from './sketch';

interface SketchToolbarProps {
  tool: SketchTool;
  color: string;
  width: number;
  hasStrokes: boolean;
  onTool(tool: SketchTool): void;
  onColor(color: string): void;
  onWidth(width: number): void;
  onClear(): void;
  onExit(): void;
}

export function SketchToolbar({ tool, color, width, hasStrokes, onTool, onColor, onWidth, onClear, onExit }: SketchToolbarProps) {
  return (
    <div className="sketch-bar" role="toolbar" aria-label="Ferramentas de desenho">
      <button type="button" className={`sketch-btn${tool === 'pen' ? ' marked' : ''}`} title="Caneta" aria-label="Caneta" onClick={() => onTool('pen')}>
        <Icon name="edit" />
      </button>
      <button
        type="button"
        className={`sketch-btn${tool === 'eraser' ? ' marked' : ''}`}
        title="Borracha (remove um traço)"
        aria-label="Borracha"
        onClick={() => onTool('eraser')}
      >
        <Icon name="ink_eraser" />
      </button>
      <div className="sketch-sep" />
      {SKETCH_PALETTE.map((swatch) => (
        <button
          key={swatch}
          type="button"
          className={`sketch-swatch${swatch === color && tool === 'pen' ? ' marked' : ''}`}
          style={{ background: swatch }}
          title={swatch}
          aria-label={`Cor ${swatch}`}
          onClick={() => {
            onColor(swatch);
            onTool('pen');
          }}
        />
      ))}
      <div className="sketch-sep" />
      {SKETCH_WIDTHS.map((size) => (
        <button
          key={size}
          type="button"
          className={`sketch-width${size === width ? ' marked' : ''}`}
          title={`Espessura ${size}px`}
          aria-label={`Espessura ${size}px`}
          onClick={() => onWidth(size)}
        >
          <span className="sketch-width-dot" style={{ width: size + 2, height: size + 2 }} />
        </button>
      ))}
      <div className="sketch-sep" />
      <button type="button" className="sketch-btn" title="Limpar todo o desenho" aria-label="Limpar todo o desenho" disabled={!hasStrokes} onClick={onClear}>
        <Icon name="delete_sweep" />
      </button>
      <button type="button" className="sketch-btn exit" title="Sair do modo desenho (Esc)" aria-label="Sair do modo desenho" onClick={onExit}>
        <Icon name="close" />
      </button>
    </div>
  );
}
