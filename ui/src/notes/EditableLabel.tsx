// A node's label that a double-click turns into a field; the new label goes out when editing ends.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { labelToSend } from './labelEdit';

interface EditableLabelProps {
  label: string;
  onRename(label: string): void;
}

function isCanvasShortcut(event: KeyboardEvent): boolean {
  const key = event.key.toLowerCase();
  return event.ctrlKey && (key === 't' || key === 'n');
}

export function EditableLabel({ label, onRename }: EditableLabelProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(label);
  const input = useRef<HTMLInputElement>(null);
  const ended = useRef(false);

  useEffect(() => {
    if (editing) input.current?.focus();
  }, [editing]);

  const start = () => {
    ended.current = false;
    setText(label);
    setEditing(true);
  };
  const finish = (discard: boolean) => {
    if (ended.current) return;
    ended.current = true;
    setEditing(false);
    if (discard) return;
    const next = labelToSend(text, label);
    if (next !== null) onRename(next);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Ctrl+T and Ctrl+N still work from here, as from any other field.
    if (!isCanvasShortcut(event)) event.stopPropagation();
    if (event.key === 'Enter') finish(false);
    else if (event.key === 'Escape') finish(true);
  };

  if (!editing) {
    return (
      <span className="node-label" title="Duplo-clique pra renomear" onDoubleClick={start}>
        {label}
      </span>
    );
  }
  return (
    <input
      ref={input}
      className="node-label-input nodrag"
      value={text}
      aria-label="Nome"
      onChange={(event) => setText(event.target.value)}
      onKeyDown={onKeyDown}
      onKeyUp={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      onBlur={() => finish(false)}
    />
  );
}
