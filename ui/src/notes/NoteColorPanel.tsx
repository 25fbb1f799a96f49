// The note's colour panel: eight swatches, the current one ringed.
import { NOTE_COLORS } from './noteColors';

interface NoteColorPanelProps {
  current: string | null;
  pick(value: string | null): void;
}

export function NoteColorPanel({ current, pick }: NoteColorPanelProps) {
  return (
    <div className="note-panel note-color-panel nodrag" onMouseDown={(event) => event.stopPropagation()}>
      {NOTE_COLORS.map((color) => (
        <button
          key={color.name}
          type="button"
          className={`note-swatch${color.value === current ? ' marked' : ''}${color.value === null ? ' none' : ''}`}
          title={color.name}
          aria-label={color.name}
          aria-pressed={color.value === current}
          style={color.value === null ? undefined : { background: color.value }}
          onClick={() => pick(color.value)}
        >
          {color.value === null ? '∅' : null}
        </button>
      ))}
    </div>
  );
}
