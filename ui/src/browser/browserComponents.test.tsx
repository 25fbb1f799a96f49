// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, screen } from '@testing-library/react';
import { renderNode } from '../notes/nodeTestHarness';
import { HtmlNode } from '../html/HtmlNode';
import { BrowserNode } from './BrowserNode';

afterEach(cleanup);

describe('BrowserNode', () => {
  it('should show the URL with "Abrir", which asks to open this node', () => {
    const { callbacks } = renderNode(BrowserNode, { id: 'browser-1', kind: 'browser', label: 'docs', url: 'https://example.com/a' });
    expect(screen.getByTitle('https://example.com/a').textContent).toBe('https://example.com/a');
    fireEvent.click(screen.getByText('Abrir'));
    expect(callbacks.onOpenBrowser).toHaveBeenCalledWith('browser-1');
  });

  it.each([undefined, ''])('should show the empty text and no "Abrir" for the URL %j', (url) => {
    renderNode(BrowserNode, { id: 'browser-1', kind: 'browser', label: 'docs', ...(url === undefined ? {} : { url }) });
    expect(screen.getByText(/Nenhuma página aberta/).textContent).toBe('Nenhuma página aberta. Um agente conectado abre uma URL aqui com nalvo browser.');
    expect(screen.queryByText('Abrir')).toBeNull();
  });
});

describe('HtmlNode', () => {
  it('should show the page in a frame that runs scripts only, titled by the label', () => {
    const { container, callbacks } = renderNode(HtmlNode, { id: 'html-1', kind: 'html', label: 'Relatório', content: '<h1>Oi</h1>' });
    const frame = container.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
    expect(frame.getAttribute('srcdoc')).toBe('<h1>Oi</h1>');
    expect(frame.getAttribute('title')).toBe('Relatório');
    fireEvent.click(screen.getByTitle('Abrir em tela cheia'));
    expect(callbacks.onOpenHtmlFullscreen).toHaveBeenCalledWith('html-1');
  });
});
