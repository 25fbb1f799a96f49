// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { renderNode } from '../notes/nodeTestHarness';
import { TextFormatToolbar } from './TextFormatToolbar';
import { TextNode } from './TextNode';

afterEach(cleanup);

const text = { id: 'text-1', kind: 'text' as const, label: 'texto-1', content: '' };

describe('TextNode', () => {
  it('should open an empty text in editing and show the hint after a blur', () => {
    const { callbacks, rerenderWith } = renderNode(TextNode, text, true);
    const area = screen.getByPlaceholderText('Escreva…');
    expect(document.activeElement).toBe(area);
    fireEvent.change(area, { target: { value: 'Plano' } });
    expect(callbacks.onUpdate).toHaveBeenCalledWith('text-1', { content: 'Plano' });
    fireEvent.blur(area);
    rerenderWith(text);
    expect(screen.getAllByText('Duplo-clique pra editar').length).toBeGreaterThan(0);
    expect(screen.queryByPlaceholderText('Escreva…')).toBeNull();
  });

  it('should open a text with content in display, styled, and edit it on double-click', () => {
    renderNode(TextNode, { ...text, content: 'Sprint', fontSize: 32, bold: true, align: 'center' });
    const shown = screen.getByText('Sprint');
    expect(shown.style.fontSize).toBe('32px');
    expect(shown.style.fontWeight).toBe('700');
    expect(shown.style.textAlign).toBe('center');
    fireEvent.doubleClick(shown);
    expect((screen.getByPlaceholderText('Escreva…') as HTMLTextAreaElement).value).toBe('Sprint');
  });

  it('should draw no connection handles and a close button only while selected', () => {
    const { container, callbacks, rerenderWith } = renderNode(TextNode, { ...text, content: 'x' }, true);
    expect(container.querySelector('.node-handle')).toBeNull();
    fireEvent.click(screen.getByTitle('Remover texto'));
    expect(callbacks.onClose).toHaveBeenCalledWith('text-1');
    rerenderWith({ ...text, content: 'x' }, false);
    expect(screen.queryByTitle('Remover texto')).toBeNull();
  });
});

describe('TextFormatToolbar', () => {
  it('should mark P and the left alignment for a bare node and send each format', () => {
    const update = vi.fn();
    render(<TextFormatToolbar node={{ id: 'text-1', data: text }} visible update={update} />);
    const pressed = (tip: string) => screen.getByTitle(tip).getAttribute('aria-pressed');
    expect(pressed('Tamanho P')).toBe('true');
    expect(pressed('Tamanho GG')).toBe('false');
    expect(pressed('Alinhar à esquerda')).toBe('true');
    expect(pressed('Padrão')).toBe('true');
    fireEvent.click(screen.getByTitle('Tamanho GG'));
    fireEvent.click(screen.getByTitle('Negrito'));
    fireEvent.click(screen.getByTitle('Centralizar'));
    fireEvent.click(screen.getByTitle('Rosa'));
    expect(update.mock.calls).toEqual([
      ['text-1', { fontSize: 48 }],
      ['text-1', { bold: true }],
      ['text-1', { align: 'center' }],
      ['text-1', { color: '#f472b6' }],
    ]);
  });

  it('should be empty without a node', () => {
    const { container } = render(<TextFormatToolbar node={null} visible update={vi.fn()} />);
    expect(container.querySelectorAll('button')).toHaveLength(0);
  });
});
