// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { EditableLabel } from './EditableLabel';
import { EmojiPicker } from './EmojiPicker';
import { NoteNode } from './NoteNode';
import { renderNode } from './nodeTestHarness';
import { render } from '@testing-library/react';

afterEach(cleanup);

describe('EditableLabel', () => {
  const startEditing = (onRename = vi.fn()) => {
    render(<EditableLabel label="nota-1" onRename={onRename} />);
    fireEvent.doubleClick(screen.getByTitle('Duplo-clique pra renomear'));
    return { onRename, field: screen.getByRole('textbox') as HTMLInputElement };
  };

  it('should open a focused field with the label and send the trimmed text on Enter', () => {
    const { onRename, field } = startEditing();
    expect(field.value).toBe('nota-1');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: '  Plano  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onRename).toHaveBeenCalledWith('Plano');
    expect(screen.getByText('nota-1')).toBeTruthy();
  });

  it.each([
    ['blanks', '   ', 'Enter'],
    ['the same label', 'nota-1', 'Enter'],
    ['Esc', 'outro', 'Escape'],
  ])('should send nothing for %s', (_name, value, key) => {
    const { onRename, field } = startEditing();
    fireEvent.change(field, { target: { value } });
    fireEvent.keyDown(field, { key });
    expect(onRename).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('should end editing on blur and keep keys from reaching the canvas', () => {
    const onWindowKey = vi.fn();
    window.addEventListener('keydown', onWindowKey);
    const { onRename, field } = startEditing();
    fireEvent.change(field, { target: { value: 'novo' } });
    fireEvent.keyDown(field, { key: 'Backspace' });
    fireEvent.blur(field);
    window.removeEventListener('keydown', onWindowKey);
    expect(onWindowKey).not.toHaveBeenCalled();
    expect(onRename).toHaveBeenCalledTimes(1);
    expect(onRename).toHaveBeenCalledWith('novo');
  });
});

describe('EmojiPicker', () => {
  it('should clear the query on the first Esc and close on the second', () => {
    const close = vi.fn();
    render(<EmojiPicker pick={vi.fn()} close={close} />);
    const search = screen.getByPlaceholderText('Buscar emoji…');
    expect(document.activeElement).toBe(search);
    fireEvent.change(search, { target: { value: 'zzz' } });
    expect(screen.getByText('Nenhum emoji encontrado')).toBeTruthy();
    fireEvent.keyDown(search, { key: 'Escape' });
    expect((search as HTMLInputElement).value).toBe('');
    expect(close).not.toHaveBeenCalled();
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(close).toHaveBeenCalledTimes(1);
  });

  it('should pick a clicked emoji and close on a press outside', () => {
    const pick = vi.fn();
    const close = vi.fn();
    render(<EmojiPicker pick={pick} close={close} />);
    fireEvent.change(screen.getByPlaceholderText('Buscar emoji…'), { target: { value: 'teclado' } });
    fireEvent.click(screen.getByTitle('teclado digitar'));
    expect(pick).toHaveBeenCalledWith('⌨️');
    fireEvent.mouseDown(document.body);
    expect(close).toHaveBeenCalled();
  });
});

describe('NoteNode', () => {
  const note = { id: 'note-1', kind: 'note' as const, label: 'nota-1', content: '# Nota\n' };

  it('should store null for "Padrão" and mark the current colour', () => {
    const { callbacks } = renderNode(NoteNode, { ...note, bgColor: '#1e3a5f' });
    fireEvent.click(screen.getByTitle('Cor de fundo'));
    expect(screen.getByTitle('Azul').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByTitle('Padrão'));
    expect(callbacks.onUpdate).toHaveBeenCalledWith('note-1', { bgColor: null });
    expect(screen.queryByTitle('Azul')).toBeNull();
  });

  it('should remove the note through onClose and show outside content while unfocused', async () => {
    const { callbacks, container, rerenderWith } = renderNode(NoteNode, note);
    await act(async () => {});
    expect(container.querySelector('h1')?.textContent).toBe('Nota');
    rerenderWith({ ...note, content: '## De fora\n' });
    await act(async () => {});
    expect(container.querySelector('h2')?.textContent).toBe('De fora');
    expect(callbacks.onUpdate).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTitle('Fechar nota'));
    expect(callbacks.onClose).toHaveBeenCalledWith('note-1');
  });

  it('should insert a picked emoji into the text and close the picker, and rename through onUpdate', async () => {
    const { callbacks } = renderNode(NoteNode, { ...note, content: 'oi' });
    await act(async () => {});
    fireEvent.click(screen.getByTitle('Inserir emoji'));
    fireEvent.change(screen.getByPlaceholderText('Buscar emoji…'), { target: { value: 'foguete espaco' } });
    fireEvent.click(screen.getByTitle('foguete espaco'));
    expect(screen.queryByPlaceholderText('Buscar emoji…')).toBeNull();
    const sent = (callbacks.onUpdate as ReturnType<typeof vi.fn>).mock.calls.map((call) => call[1].content as string);
    expect(sent[sent.length - 1]).toContain('🚀');
    fireEvent.doubleClick(screen.getByTitle('Duplo-clique pra renomear'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Nome' }), { target: { value: 'Ideias' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Nome' }), { key: 'Enter' });
    expect(callbacks.onUpdate).toHaveBeenLastCalledWith('note-1', { label: 'Ideias' });
  });
});
