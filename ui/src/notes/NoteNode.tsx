// A markdown note edited in place as rich text, with a label, a background colour and an emoji picker.
import { useEffect, useRef, useState } from 'react';
import type { NodeProps } from '@xyflow/react';
import { EditorContent, useEditor } from '@tiptap/react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { Icon } from '../ui/Icon';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { EmojiPicker } from './EmojiPicker';
import { NoteColorPanel } from './NoteColorPanel';
import { RenamableNodeCell } from './RenamableNodeCell';
import { noteBackground } from './noteColors';
import { editorMarkdown, noteEditorExtensions, takeOutsideContent } from './noteEditorSetup';
import './notes.css';

type Panel = 'color' | 'emoji' | null;

export function NoteNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const callbacks = useNodeCallbacks();
  const latest = useRef({ callbacks, id });
  latest.current = { callbacks, id };
  const [panel, setPanel] = useState<Panel>(null);
  const content = typeof data.content === 'string' ? data.content : '';
  const background = noteBackground(data.bgColor);

  const editor = useEditor({
    extensions: noteEditorExtensions(),
    content,
    onUpdate: ({ editor: changed }) => latest.current.callbacks.onUpdate(latest.current.id, { content: editorMarkdown(changed) }),
    onFocus: ({ editor: focused }) => latest.current.callbacks.onEditorFocus(focused),
    onBlur: () => latest.current.callbacks.onEditorBlur(),
  });

  // Text from the file (mount sync or an outside edit) is shown unless the user is typing here.
  useEffect(() => {
    if (editor) takeOutsideContent(editor, content);
  }, [editor, content]);

  const togglePanel = (next: Exclude<Panel, null>) => setPanel((current) => (current === next ? null : next));
  const insertEmoji = (emoji: string) => {
    editor?.chain().focus().insertContent(emoji).run();
    setPanel(null);
  };

  const actions = (
    <>
      <button type="button" className="node-btn nodrag" title="Cor de fundo" aria-label="Cor de fundo" onClick={() => togglePanel('color')}>
        <Icon name="palette" size={18} />
      </button>
      <button type="button" className="node-btn nodrag" title="Inserir emoji" aria-label="Inserir emoji" data-emoji-toggle onClick={() => togglePanel('emoji')}>
        <Icon name="sentiment_satisfied" size={18} />
      </button>
    </>
  );

  return (
    <>
      <RenamableNodeCell
        id={id}
        label={data.label}
        selected={selected}
        minSize={{ width: 280, height: 180 }}
        closeTip="Fechar nota"
        actions={actions}
        cellClassName={background ? 'note-cell has-bg' : 'note-cell'}
        cellStyle={background ? { background } : undefined}
        bodyClassName="note-body nodrag nowheel"
      >
        <EditorContent editor={editor} className="note-editor" />
      </RenamableNodeCell>
      {panel === 'color' && (
        <NoteColorPanel
          current={background}
          pick={(value) => {
            callbacks.onUpdate(id, { bgColor: value });
            setPanel(null);
          }}
        />
      )}
      {panel === 'emoji' && <EmojiPicker pick={insertEmoji} close={() => setPanel(null)} />}
    </>
  );
}
