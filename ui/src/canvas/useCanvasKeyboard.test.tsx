// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useCanvasKeyboard, type CanvasKeyHandlers } from './useCanvasKeyboard';

function Canvas({ handlers }: { handlers: CanvasKeyHandlers }) {
  useCanvasKeyboard(handlers);
  return <textarea aria-label="editor" />;
}

const handlers = (): CanvasKeyHandlers => ({
  modalOpen: false,
  terminalDialogOpen: false,
  openTerminalDialog: vi.fn(),
  addNoteAtCascade: vi.fn(),
  escape: vi.fn(),
  deleteSelection: vi.fn(() => false),
});

// Dispatches the key on `target` as the engine would; answers whether its default action was kept from running.
function press(target: Element, init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('useCanvasKeyboard', () => {
  afterEach(cleanup);

  it.each([
    ['Ctrl+Z', { key: 'z', ctrlKey: true }],
    ['Ctrl+Shift+Z', { key: 'Z', ctrlKey: true, shiftKey: true }],
    ['Ctrl+Y', { key: 'y', ctrlKey: true }],
  ])('should keep the engine from undoing or redoing anything on %s outside every editor', (_name, init) => {
    const { getByLabelText } = render(<Canvas handlers={handlers()} />);
    expect(press(document.body, init)).toBe(true);
    expect(press(getByLabelText('editor'), init)).toBe(false);
  });
});
