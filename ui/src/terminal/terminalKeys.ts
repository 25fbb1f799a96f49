// Which shortcut a key event in the terminal view is: clipboard, the canvas's own, or plain input.

export type TerminalKeyAction = 'paste' | 'copy' | 'canvas' | 'pass';

export interface KeyEventLike {
  type: string;
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
}

const CANVAS_KEYS = new Set(['t', 'n']);

/**
 * Ctrl+V pastes, Ctrl+C copies only when text is selected (Shift ignored, Alt passes the key on).
 * Ctrl+T and Ctrl+N, with any other modifier, belong to the canvas even while the terminal has focus.
 */
export function terminalKeyAction(event: KeyEventLike, hasSelection: boolean): TerminalKeyAction {
  if (event.type !== 'keydown' || !event.ctrlKey) return 'pass';
  const key = event.key.toLowerCase();
  if (CANVAS_KEYS.has(key)) return 'canvas';
  if (event.altKey) return 'pass';
  if (key === 'v') return 'paste';
  if (key === 'c' && hasSelection) return 'copy';
  return 'pass';
}
