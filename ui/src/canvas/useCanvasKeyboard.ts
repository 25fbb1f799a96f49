// The canvas's one window key handler; it reads the latest handlers and guards on every press.
import { useEffect, useRef } from 'react';
import { canvasKeyAction, isEditableTarget, type CanvasKeyAction } from './keyboard';

export interface CanvasKeyHandlers {
  modalOpen: boolean;
  terminalDialogOpen: boolean;
  openTerminalDialog(): void;
  addNoteAtCascade(): void;
  escape(): void;
  deleteSelection(): boolean;
}

export function useCanvasKeyboard(handlers: CanvasKeyHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      const action: CanvasKeyAction | null = canvasKeyAction(event, {
        modalOpen: current.modalOpen,
        editableTarget: isEditableTarget(event.target),
      });
      if (action === 'openTerminal') {
        event.preventDefault();
        if (!current.terminalDialogOpen) current.openTerminalDialog();
      } else if (action === 'addNote') {
        event.preventDefault();
        if (!current.terminalDialogOpen) current.addNoteAtCascade();
      } else if (action === 'noHistory') {
        event.preventDefault();
      } else if (action === 'escape') {
        current.escape();
      } else if (action === 'delete') {
        if (current.deleteSelection()) event.preventDefault();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
