// The note format bar: toggles the formats of the last focused note editor, marking those under the cursor.
import { Editor } from '@tiptap/core';
import { useEditorState } from '@tiptap/react';
import type { ReactNode } from 'react';
import { NOTE_FORMATS, type NoteFormat } from './noteFormats';

interface NoteFormatToolbarProps {
  editor: unknown;
  visible: boolean;
}

const FACES: Record<string, ReactNode> = {
  bold: <b>B</b>,
  italic: <i>I</i>,
  strike: <span className="note-fmt-strike">S</span>,
  code: <span className="note-fmt-code">{'</>'}</span>,
  h1: 'H1',
  h2: 'H2',
  h3: 'H3',
  bulletList: (
    <svg viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">
      <circle cx="2.5" cy="4" r="1.3" /><circle cx="2.5" cy="8" r="1.3" /><circle cx="2.5" cy="12" r="1.3" />
      <rect x="6" y="3.3" width="9" height="1.4" rx=".7" /><rect x="6" y="7.3" width="9" height="1.4" rx=".7" /><rect x="6" y="11.3" width="9" height="1.4" rx=".7" />
    </svg>
  ),
  orderedList: (
    <svg viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">
      <text x="0.5" y="5.5" fontSize="5" fontFamily="sans-serif">1</text><text x="0.5" y="9.8" fontSize="5" fontFamily="sans-serif">2</text><text x="0.5" y="14" fontSize="5" fontFamily="sans-serif">3</text>
      <rect x="6" y="3.3" width="9" height="1.4" rx=".7" /><rect x="6" y="7.3" width="9" height="1.4" rx=".7" /><rect x="6" y="11.3" width="9" height="1.4" rx=".7" />
    </svg>
  ),
  blockquote: '❝',
};

function liveEditor(editor: unknown): Editor | null {
  return editor instanceof Editor && !editor.isDestroyed ? editor : null;
}

export function NoteFormatToolbar({ editor, visible }: NoteFormatToolbarProps) {
  const current = liveEditor(editor);
  // Redraws on every transaction of the editor so the marks follow the cursor.
  const marked = useEditorState({
    editor: current,
    selector: ({ editor: watched }) => (watched && !watched.isDestroyed ? NOTE_FORMATS.map((format) => (format === null ? false : watched.isActive(format.name, format.attributes))) : null),
  });

  const apply = (format: NoteFormat) => {
    if (current) format.toggle(current.chain().focus()).run();
  };

  return (
    <div className={`fmt-toolbar note-fmt-toolbar${visible ? ' visible' : ''}`} aria-hidden={!visible}>
      {current &&
        marked &&
        NOTE_FORMATS.map((format, index) =>
          format === null ? (
            <span key={`sep-${index}`} className="fmt-sep" />
          ) : (
            <button
              key={format.id}
              type="button"
              className={`fmt-btn${marked[index] ? ' marked' : ''}`}
              title={format.tip}
              aria-label={format.tip}
              aria-pressed={marked[index]}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => apply(format)}
            >
              {FACES[format.id]}
            </button>
          ),
        )}
    </div>
  );
}
