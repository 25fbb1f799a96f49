// Binds a terminal view to its back-end session: output in, keystrokes out, size kept equal.
import { invoke, listen, type Unlisten } from '../shell/shell';

export interface PtyOutputEvent {
  id: string;
  data: string;
}

export interface EnsurePtyResult {
  reattached: boolean;
  scrollback: string;
}

/** What the binding needs of the emulator view. */
export interface SessionView {
  write(data: string): void;
  readonly rows: number;
  readonly cols: number;
}

export interface SessionTarget {
  id: string;
  workspaceId: string | null;
  cwd: string | null;
  command: string | null;
  sessionId: string | null;
}

/** The text of a rejected call, whatever form the shell gave it. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return JSON.stringify(error);
}

/** Sends one piece of input at once; answers are not awaited, so keystrokes keep their order. */
export function writePty(id: string, data: string): void {
  invoke('write_pty', { id, data }).catch((error) => console.error(`Erro write_pty[${id}]:`, error));
}

function resizePty(id: string, rows: number, cols: number): void {
  invoke('resize_pty', { id, rows, cols }).catch((error) => console.error(`Erro resize_pty[${id}]:`, error));
}

/** A view bound to its session: resizes go out once the session exists; `unbind` stops listening. */
export interface TerminalSessionBinding {
  resize(rows: number, cols: number): void;
  unbind(): void;
}

/**
 * Listens for the session's output, then re-attaches to or starts the session, shows its scrollback and
 * sends the view's size. A resize asked for before `ensure_pty` answered is not sent (the session does not
 * exist yet); the size sent after the answer covers it. Without a session nothing is resized.
 */
export function bindTerminalSession(view: SessionView, target: SessionTarget, onOutput: (data: string) => void): TerminalSessionBinding {
  const { id } = target;
  let bound = true;
  let sessionReady = false;
  let unlisten: Unlisten | null = null;

  const start = async () => {
    try {
      const stop = await listen<PtyOutputEvent>('pty-output', (event) => {
        if (!bound || event.payload.id !== id) return;
        view.write(event.payload.data);
        onOutput(event.payload.data);
      });
      if (!bound) stop();
      else unlisten = stop;
    } catch (error) {
      console.error(`Erro listen pty-output[${id}]:`, error);
    }
    if (!bound) return;
    let result: EnsurePtyResult;
    try {
      result = await invoke<EnsurePtyResult>('ensure_pty', {
        id,
        workspaceId: target.workspaceId,
        cwd: target.cwd,
        command: target.command,
        sessionId: target.sessionId,
      });
    } catch (error) {
      if (bound) view.write(`\r\n[erro ao iniciar shell ${id}: ${errorText(error)}]\r\n\r\n`);
      return;
    }
    if (!bound) return;
    if (typeof result?.scrollback === 'string' && result.scrollback !== '') view.write(result.scrollback);
    sessionReady = true;
    resizePty(id, view.rows, view.cols);
  };
  void start();

  return {
    resize(rows, cols) {
      if (bound && sessionReady) resizePty(id, rows, cols);
    },
    unbind() {
      bound = false;
      if (unlisten) unlisten();
      unlisten = null;
    },
  };
}
