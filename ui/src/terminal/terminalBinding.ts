// Binds a terminal view to its back-end session: output in, keystrokes out, size kept equal.
import { acknowledgeOutput, invoke, listen, listenTerminalOutput, type Unlisten } from '../shell/shell';

export interface EnsurePtyResult {
  reattached: boolean;
  scrollback: string;
}

/** What the binding needs of the emulator view. */
export interface SessionView {
  /** The session's output; the view owes its acknowledgement (see `taken`). */
  write(data: string): void;
  /** Text of the page's own, shown in order with the output. */
  print(text: string): void;
  /** The session's scrollback, shown first; what the view would answer to queries inside it is not sent. */
  replay(text: string): void;
  readonly rows: number;
  readonly cols: number;
}

/** The payload of "pty-attention": the back end saw terminal `id`'s screen ask its user for a decision. */
export interface PtyAttentionEvent {
  id: string;
  attention: boolean;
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
  /** The view took in `count` characters of the session's output: parsed, or kept without drawing. */
  taken(count: number): void;
  unbind(): void;
}

/**
 * Listens for the session's output and for its screen asking the user (`onAttention`), then re-attaches to or starts the session, shows its scrollback and
 * sends the view's size. Output that arrives before `ensure_pty` answers waits and follows the scrollback, so
 * the view shows them in order. A resize asked for before the answer is not sent (the session does not exist
 * yet); the size sent after the answer covers it. Without a session nothing is resized.
 */
export function bindTerminalSession(
  view: SessionView,
  target: SessionTarget,
  onOutput: (data: string) => void,
  onAttention: () => void = () => undefined,
): TerminalSessionBinding {
  const { id } = target;
  let bound = true;
  let sessionReady = false;
  let unlisten: Unlisten | null = null;
  let unlistenAttention: Unlisten | null = null;
  let early: string[] | null = []; // output before the answer; null once it has been shown

  // Output the view will never show is taken in all the same, so the program is not held for it.
  const dropEarly = () => {
    const count = (early ?? []).reduce((sum, data) => sum + data.length, 0);
    early = null;
    if (count > 0) acknowledgeOutput(id, count);
  };

  const start = async () => {
    try {
      const stop = await listenTerminalOutput(id, (data) => {
        if (!bound) return acknowledgeOutput(id, data.length);
        if (early) early.push(data);
        else view.write(data);
        onOutput(data);
      });
      if (!bound) stop();
      else unlisten = stop;
      const stopAttention = await listen<PtyAttentionEvent>('pty-attention', (event) => {
        if (bound && event.payload.id === id && event.payload.attention) onAttention();
      });
      if (!bound) stopAttention();
      else unlistenAttention = stopAttention;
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
      if (!bound) return;
      dropEarly();
      view.print(`\r\n[erro ao iniciar shell ${id}: ${errorText(error)}]\r\n\r\n`);
      return;
    }
    if (!bound) return;
    if (typeof result?.scrollback === 'string' && result.scrollback !== '') view.replay(result.scrollback);
    for (const data of early ?? []) view.write(data);
    early = null;
    sessionReady = true;
    resizePty(id, view.rows, view.cols);
  };
  void start();

  return {
    resize(rows, cols) {
      if (bound && sessionReady) resizePty(id, rows, cols);
    },
    taken(count) {
      acknowledgeOutput(id, count);
    },
    unbind() {
      bound = false;
      dropEarly();
      if (unlisten) unlisten();
      if (unlistenAttention) unlistenAttention();
      unlisten = null;
      unlistenAttention = null;
    },
  };
}
