// The canvas's window key handler, as a decision: which action a key press asks for.

export type CanvasKeyAction = 'openTerminal' | 'addNote' | 'escape' | 'delete' | 'noHistory';

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
}

export interface KeyGuards {
  /** Any dialog or full-screen view that keeps Delete and Backspace for itself. */
  modalOpen: boolean;
  /** The key goes to a text input, a text area or editable content. */
  editableTarget: boolean;
}

export function canvasKeyAction(event: KeyLike, guards: KeyGuards): CanvasKeyAction | null {
  const key = event.key.toLowerCase();
  if (event.ctrlKey && key === 't') return 'openTerminal';
  if (event.ctrlKey && key === 'n') return 'addNote';
  // The canvas has no undo; left alone, the engine's own would undo typing in an editor out of
  // sight and move the focus into it.
  if (event.ctrlKey && (key === 'z' || key === 'y')) return guards.editableTarget ? null : 'noHistory';
  if (event.key === 'Escape') return 'escape';
  if (event.key === 'Delete' || event.key === 'Backspace') {
    return guards.modalOpen || guards.editableTarget ? null : 'delete';
  }
  return null;
}

interface ElementLike {
  tagName?: string;
  isContentEditable?: boolean;
}

export function isEditableTarget(target: unknown): boolean {
  if (!target || typeof target !== 'object') return false;
  const element = target as ElementLike;
  const tag = (element.tagName ?? '').toUpperCase();
  return tag === 'INPUT' || tag === 'TEXTAREA' || element.isContentEditable === true;
}
