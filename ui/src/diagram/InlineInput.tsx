// A one-line text input that edits in place: focused at once, Enter ends, Esc cancels, leaving commits.
import { useEffect, useRef, useState, type CSSProperties, type SyntheticEvent } from 'react';

interface InlineInputProps {
  initial: string;
  className: string;
  style?: CSSProperties;
  ariaLabel?: string;
  onDone(text: string): void;
  onCancel(): void;
}

// Keys and presses inside the editor belong to it, not to the node or the canvas.
const keepHere = (event: SyntheticEvent) => event.stopPropagation();

export function InlineInput({ initial, className, style, ariaLabel, onDone, onCancel }: InlineInputProps) {
  const [draft, setDraft] = useState(initial);
  const input = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  return (
    <input
      ref={input}
      className={`${className} nodrag`}
      style={style}
      aria-label={ariaLabel}
      value={draft}
      onChange={(event) => setDraft(event.target.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') input.current?.blur();
        if (event.key === 'Escape') {
          cancelled.current = true;
          input.current?.blur();
        }
      }}
      onKeyUp={keepHere}
      onPointerDown={keepHere}
      onDoubleClick={keepHere}
      onBlur={() => (cancelled.current ? onCancel() : onDone(draft))}
    />
  );
}
