// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import { noteEditorExtensions } from './noteEditorSetup';
import { NoteFormatToolbar } from './NoteFormatToolbar';

afterEach(cleanup);

function makeEditor(content: string) {
  const element = document.createElement('div');
  document.body.appendChild(element);
  return new Editor({ element, extensions: noteEditorExtensions(), content });
}

describe('NoteFormatToolbar', () => {
  it('should mark the formats under the cursor and follow it', () => {
    const editor = makeEditor('# Título\n\ntexto **forte**');
    render(<NoteFormatToolbar editor={editor} visible />);
    const pressed = (tip: string) => screen.getByTitle(tip).getAttribute('aria-pressed');
    act(() => void editor.commands.setTextSelection(3));
    expect(pressed('Título 1')).toBe('true');
    expect(pressed('Negrito')).toBe('false');
    act(() => void editor.commands.setTextSelection(editor.state.doc.content.size - 2));
    expect(pressed('Título 1')).toBe('false');
    expect(pressed('Negrito')).toBe('true');
    fireEvent.click(screen.getByTitle('Itálico'));
    expect(editor.isActive('italic')).toBe(true);
    expect(pressed('Itálico')).toBe('true');
    editor.destroy();
  });

  it('should be empty without a live editor', () => {
    const { container, rerender } = render(<NoteFormatToolbar editor={null} visible />);
    expect(container.querySelectorAll('button')).toHaveLength(0);
    const editor = makeEditor('x');
    editor.destroy();
    rerender(<NoteFormatToolbar editor={editor} visible />);
    expect(container.querySelectorAll('button')).toHaveLength(0);
  });
});
