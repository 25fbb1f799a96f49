// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '@tiptap/core';
import { newNoteMarkdown } from '../nodes/nodeData';
import { editorMarkdown, noteEditorExtensions, takeOutsideContent } from './noteEditorSetup';

const editors: Editor[] = [];
function makeEditor(content: string, onUpdate = () => {}) {
  const element = document.createElement('div');
  document.body.appendChild(element);
  const editor = new Editor({ element, extensions: noteEditorExtensions(), content, onUpdate });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

describe('note editor', () => {
  it('should show a new note as a heading, a bold word and a two-item list, and write it back unchanged', () => {
    const editor = makeEditor(newNoteMarkdown);
    const root = editor.view.dom;
    expect(root.querySelector('h1')?.textContent).toBe('Nota');
    expect(root.querySelector('p strong')?.textContent).toBe('markdown');
    expect([...root.querySelectorAll('ul > li')].map((item) => item.textContent)).toEqual(['item 1', 'item 2']);
    expect(editorMarkdown(editor)).toBe(newNoteMarkdown.trimEnd());
  });

  it.each([
    ['raw HTML stays text', '<b>oi</b>', (root: HTMLElement) => expect(root.querySelector('b')).toBeNull()],
    ['a bare URL becomes a link', 'veja https://example.com', (root: HTMLElement) => expect(root.querySelector('a')?.getAttribute('href')).toBe('https://example.com')],
    ['a single line break is kept', 'um\ndois', (root: HTMLElement) => expect(root.querySelector('br')).not.toBeNull()],
  ])('should read markdown so that %s', (_name, markdown, check) => {
    check(makeEditor(markdown).view.dom);
  });

  it('should write bullet lists tight with "-"', () => {
    const editor = makeEditor('* um\n* dois');
    expect(editorMarkdown(editor)).toBe('- um\n- dois');
  });

  it('should take an outside text without raising a change, but not while focused', () => {
    const onUpdate = vi.fn();
    const editor = makeEditor('antes', onUpdate);
    expect(takeOutsideContent(editor, 'depois')).toBe(true);
    expect(editorMarkdown(editor)).toBe('depois');
    expect(onUpdate).not.toHaveBeenCalled();
    vi.spyOn(editor, 'isFocused', 'get').mockReturnValue(true);
    expect(takeOutsideContent(editor, 'de fora')).toBe(false);
    expect(editorMarkdown(editor)).toBe('depois');
  });
});
