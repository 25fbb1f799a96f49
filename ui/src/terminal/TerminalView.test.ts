// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../test/fakeShell';
import { TerminalView, type TerminalViewHandlers } from './TerminalView';

class Watcher {
  observe() {}
  disconnect() {}
}

const noMedia = () => ({ matches: false, addListener() {}, removeListener() {}, addEventListener() {}, removeEventListener() {} });

describe('TerminalView', () => {
  let element: HTMLElement;
  let sent: string[];
  let view: TerminalView;

  beforeEach(() => {
    installFakeShell();
    vi.stubGlobal('ResizeObserver', Watcher);
    vi.stubGlobal('IntersectionObserver', Watcher);
    vi.stubGlobal('matchMedia', noMedia);
    HTMLCanvasElement.prototype.getContext = (() => null) as never;
    element = document.createElement('div');
    document.body.appendChild(element);
    sent = [];
    const handlers: TerminalViewHandlers = {
      onInput: (data) => sent.push(data),
      onResize: () => undefined,
      onTakenIn: () => undefined,
      onStale: () => undefined,
    };
    view = new TerminalView(element, handlers);
  });
  afterEach(() => {
    view.dispose();
    element.remove();
    vi.unstubAllGlobals();
  });

  it('should not send the answers to queries inside the replayed scrollback, and answer live ones', async () => {
    view.replay('old output \x1b[c more');
    await vi.waitFor(() => expect(element.textContent).toContain('more'));
    expect(sent).toEqual([]);
    view.write('\x1b[c live');
    await vi.waitFor(() => expect(sent.join('')).toMatch(/^\x1b\[\?[0-9;]*c$/), { timeout: 5000 });
  });
});
