// The creation bar: picks what the next placement creates and switches sketch mode.
import { ToolIcons } from './toolIcons';

export type CreationTool = 'select' | 'terminal' | 'note' | 'text' | 'diagram';

export const CREATION_TOOLS: Array<{ id: CreationTool; label: string; hint: string }> = [
  { id: 'select', label: 'Selecionar', hint: 'Interagir com o canvas' },
  { id: 'terminal', label: 'Terminal', hint: 'Novo terminal (Ctrl+T)' },
  { id: 'note', label: 'Nota', hint: 'Nova nota (Ctrl+N)' },
  { id: 'text', label: 'Texto', hint: 'Texto livre no canvas' },
  { id: 'diagram', label: 'Diagrama', hint: 'Caixas e setas (criável por agente)' },
];

interface CanvasToolbarProps {
  tool: CreationTool;
  onToolChange(tool: CreationTool): void;
  sketchMode: boolean;
  onToggleSketch(): void;
}

export function CanvasToolbar({ tool, onToolChange, sketchMode, onToggleSketch }: CanvasToolbarProps) {
  const SketchIcon = ToolIcons.sketch;
  return (
    <div className="creation-bar" role="toolbar" aria-label="Criar no canvas">
      {CREATION_TOOLS.map(({ id, label, hint }) => {
        const marked = tool === id && !sketchMode;
        const Glyph = ToolIcons[id];
        return (
          <button
            key={id}
            type="button"
            className={`creation-btn${marked ? ' marked' : ''}`}
            aria-label={label}
            aria-pressed={marked}
            title={`${label} — ${hint}`}
            onClick={() => onToolChange(id)}
          >
            <Glyph />
          </button>
        );
      })}
      <div className="creation-sep" />
      <button
        type="button"
        className={`creation-btn${sketchMode ? ' marked' : ''}`}
        aria-label="Desenho"
        aria-pressed={sketchMode}
        title="Desenho — rabiscar à mão livre sobre o canvas"
        onClick={onToggleSketch}
      >
        <SketchIcon />
      </button>
    </div>
  );
}
