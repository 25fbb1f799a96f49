// The markdown editor of one memory slot, set up like the note editor; an outside change never replaces text the user is typing.
import type { AnyExtension } from '@tiptap/core';
import Placeholder from '@tiptap/extension-placeholder';
import { EditorContent, useEditor } from '@tiptap/react';
import { useEffect, useRef } from 'react';
import { editorMarkdown, noteEditorExtensions, takeOutsideContent } from '../notes/noteEditorSetup';

export const MEMORY_PLACEHOLDER = 'Vazio por enquanto — o agente preenche conforme trabalha, ou escreva você.';

/** The note editor's extensions with the memory placeholder in place of the note's. */
export function memoryEditorExtensions(): AnyExtension[] {
  return noteEditorExtensions()
    .filter((extension) => extension.name !== Placeholder.name)
    .concat(Placeholder.configure({ placeholder: MEMORY_PLACEHOLDER }));
}

interface MemoryEditorProps {
  content: string;
  onChange(markdown: string): void;
}

export function MemoryEditor({ content, onChange }: MemoryEditorProps) {
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;

  const editor = useEditor({
    extensions: memoryEditorExtensions(),
    content,
    editorProps: { attributes: { class: 'note-editor memory-editor-area' } },
    onUpdate: ({ editor: changed }) => onChangeRef.current(editorMarkdown(changed)),
  });

  useEffect(() => {
    if (editor) takeOutsideContent(editor, content);
  }, [editor, content]);

  return (
    <div className="memory-editor-wrap">
      <EditorContent editor={editor} />
    </div>
  );
}
