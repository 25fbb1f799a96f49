// The note editor's set-up: the rich-text formats it knows and markdown in and out.
import type { AnyExtension, Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import Placeholder from '@tiptap/extension-placeholder';
import { Markdown } from 'tiptap-markdown';

export const NOTE_PLACEHOLDER = 'Escreva sua nota...';

export function noteEditorExtensions(): AnyExtension[] {
  return [
    StarterKit.configure({
      underline: false,
      trailingNode: false,
      link: { openOnClick: false, autolink: true, linkOnPaste: true },
    }),
    Placeholder.configure({ placeholder: NOTE_PLACEHOLDER }),
    Markdown.configure({
      html: false,
      linkify: true,
      breaks: true,
      transformPastedText: true,
      tightLists: true,
      bulletListMarker: '-',
    }),
  ];
}

interface MarkdownStorage {
  markdown: { getMarkdown(): string };
}

/** The editor's document as markdown text. */
export function editorMarkdown(editor: Editor): string {
  return (editor.storage as unknown as MarkdownStorage).markdown.getMarkdown();
}

/** Shows a text that came from outside, unless the user is typing; it raises no change. */
export function takeOutsideContent(editor: Editor, markdown: string): boolean {
  if (editor.isDestroyed || editor.isFocused) return false;
  if (editorMarkdown(editor) === markdown) return false;
  editor.commands.setContent(markdown, { emitUpdate: false });
  return true;
}
