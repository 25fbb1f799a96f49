// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { MEMORY_PLACEHOLDER } from './MemoryEditor';
import { MemoryModal, type MemoryModalProps } from './MemoryModal';

function editorOf(container: HTMLElement): Editor {
  const dom = container.ownerDocument.querySelector('.memory-editor-area') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('editor not mounted');
  return dom.editor;
}

const tab = (label: string) => screen.getByRole('tab', { name: label });

describe('MemoryModal', () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = installFakeShell({ 'memory/ws-a/n1/MEMORY.md': '# Resumo\n\nsabe **tudo**', 'memory/ws-a/n1/project.md': '' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function open(props: Partial<MemoryModalProps> = {}) {
    const handlers = { onToggleEnabled: vi.fn(), onClose: vi.fn() };
    const view = render(<MemoryModal workspaceId="ws-a" nodeId="n1" agentName="planner" enabled {...handlers} {...props} />);
    await act(settle);
    return { ...view, ...handlers };
  }

  it('should show the title, the tabs in order with their filled marks, and the summary slot first', async () => {
    const { container } = await open();
    expect(screen.getByRole('dialog', { name: 'Memória de planner' })).toBeTruthy();
    expect(container.querySelector('.memory-modal-title')?.textContent).toBe('Memória — planner');
    expect(screen.getAllByRole('tab').map((button) => button.textContent)).toEqual(['Resumo', 'Projeto', 'Feedback', 'Você']);
    expect(tab('Resumo').className).toBe('memory-tab active filled');
    expect(tab('Projeto').className).toBe('memory-tab');
    expect(container.querySelector('.memory-slot-hint')?.textContent).toBe('Índice curado do que o agente sabe — o panorama geral');
    expect(editorOf(container).getHTML()).toBe('<h1>Resumo</h1><p>sabe <strong>tudo</strong></p>');
  });

  it('should show each slot\'s text at once on a tab change', async () => {
    fake.files.set('memory/ws-a/n1/user.md', 'gosta de testes');
    const { container } = await open();
    fireEvent.click(tab('Você'));
    expect(tab('Você').className).toContain('active');
    expect(editorOf(container).getText()).toBe('gosta de testes');
    expect(container.querySelector('.memory-slot-hint')?.textContent).toBe('Preferências suas que o agente percebeu');
  });

  it('should write the editor\'s markdown through the slot, also with the switch off', async () => {
    vi.useFakeTimers();
    const { container } = await open({ enabled: false });
    expect(container.querySelector('.memory-disabled-note')?.textContent).toBe(
      'Memória desligada — não será carregada neste agente quando ele abrir.',
    );
    fireEvent.click(tab('Projeto'));
    act(() => void editorOf(container).commands.setContent('usa **vite**', { emitUpdate: true }));
    expect(tab('Projeto').className).toContain('filled');
    act(() => void vi.advanceTimersByTime(400));
    expect(fake.callsOf('write_memory').map((call) => call.args)).toEqual([
      { workspaceId: 'ws-a', nodeId: 'n1', slot: 'project', content: 'usa **vite**' },
    ]);
  });

  it('should take an agent\'s edit into an unfocused editor without writing it back', async () => {
    const { container } = await open();
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n1', slot: 'memory', content: 'novo índice' }));
    expect(editorOf(container).getText()).toBe('novo índice');
    expect(fake.callsOf('write_memory')).toEqual([]);
  });

  it('should keep the typed text of a focused editor while the tab still follows the agent\'s edit', async () => {
    const { container } = await open();
    fireEvent.click(tab('Projeto'));
    const editor = editorOf(container);
    act(() => editor.view.dom.focus());
    expect(editor.isFocused).toBe(true);
    act(() => fake.emit('memory-changed', { workspace_id: 'ws-a', node_id: 'n1', slot: 'project', content: 'do agente' }));
    expect(tab('Projeto').className).toContain('filled');
    expect(editor.getText()).toBe('');
  });

  it('should close on the backdrop and the close button but not on Escape or a click inside', async () => {
    const { container, onClose, onToggleEnabled } = await open();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('checkbox'));
    expect(onToggleEnabled).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    fireEvent.mouseDown(container.ownerDocument.querySelector('.dialog-backdrop')!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('should show the memory placeholder in an empty slot', async () => {
    const { container } = await open();
    fireEvent.click(tab('Feedback'));
    expect(container.querySelector('.memory-editor-area p')?.getAttribute('data-placeholder')).toBe(MEMORY_PLACEHOLDER);
  });

  it('should show the loading line until the memory is read', async () => {
    fake.override('read_memory', () => new Promise(() => {}));
    const { container } = await open();
    expect(container.querySelector('.memory-loading')?.textContent).toBe('Carregando memória…');
    expect(container.querySelector('.memory-editor-body')?.className).toBe('memory-editor-body nowheel');
  });
});
