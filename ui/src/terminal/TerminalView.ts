// The one owner of a terminal's emulator: the xterm instance, its fit add-on and every listener, released together.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import '@xterm/xterm/css/xterm.css';
import { clipboard } from '../shell/shell';
import { skipEmptySelectionRedraws, xtermRenderService } from './emptySelectionRedraws';
import { terminalOutput, type TerminalOutlet } from './outputScheduler';
import { terminalKeyAction } from './terminalKeys';
import type { SessionView } from './terminalBinding';

// Symbola draws the media symbols (⏵⏵ and its neighbours) the agent CLIs put in their status lines.
export const TERMINAL_FONT_FAMILY = '"Cascadia Code", "Consolas", "JetBrains Mono", "Symbola", monospace';

export interface TerminalViewHandlers {
  /** Every keystroke and paste, as the emulator produces it. */
  onInput(data: string): void;
  /** The view's rows and columns after its element changed size. */
  onResize(rows: number, cols: number): void;
  /** The view took in `count` more characters of the session's output (see TerminalOutlet). */
  onTakenIn(count: number): void;
  /** The view dropped output it could not draw and must be drawn again from the session's scrollback. */
  onStale(): void;
  /** The view is drawn (true) or not (false) from now on. */
  onDrawn(drawn: boolean): void;
}

export class TerminalView implements SessionView {
  private readonly terminal: Terminal;
  private readonly fitAddon = new FitAddon();
  // Output goes in at once while focused, otherwise at the scheduler's pace and only while it is drawn.
  private readonly output: TerminalOutlet;
  private readonly releases: Array<() => void> = [];
  private disposed = false;
  // Scrollback replays not parsed yet: what the emulator answers to queries inside them is old news.
  private replaying = 0;

  constructor(element: HTMLElement, handlers: TerminalViewHandlers) {
    this.terminal = new Terminal({
      cursorBlink: true,
      fontFamily: TERMINAL_FONT_FAMILY,
      fontSize: 13,
      theme: {
        background: '#1e1e1e',
        foreground: '#e5e5e5',
        cursor: '#0ea5a4',
        cursorAccent: '#0a0a0a',
        selectionBackground: '#134e4a',
      },
    });
    this.output = terminalOutput.open({
      write: (data, parsed) => this.terminal.write(data, parsed),
      acknowledge: (count) => handlers.onTakenIn(count),
      redraw: () => handlers.onStale(),
      drawn: (drawn) => handlers.onDrawn(drawn),
    });
    this.terminal.loadAddon(this.fitAddon);
    this.terminal.open(element);
    const renderService = xtermRenderService(this.terminal);
    if (renderService) skipEmptySelectionRedraws(renderService);
    this.fit();
    this.terminal.attachCustomKeyEventHandler((event) => this.handleKey(event));

    // The clipboard shortcut pastes; the browser's own paste would paste a second time.
    const cancelPaste = (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
    };
    element.addEventListener('paste', cancelPaste, true);

    const input = this.terminal.onData((data) => {
      if (this.replaying === 0) handlers.onInput(data);
    });

    // The terminal with the keyboard has its output written first, so a key's echo never queues.
    const focusIn = () => this.output.setFocused(true);
    const focusOut = (event: FocusEvent) => this.output.setFocused(element.contains(event.relatedTarget as Node | null));
    element.addEventListener('focusin', focusIn);
    element.addEventListener('focusout', focusOut);

    const observer = new ResizeObserver(() => {
      if (this.disposed) return;
      this.fit();
      handlers.onResize(this.rows, this.cols);
    });
    observer.observe(element);

    // Out of the canvas's sight (panned away, or under the window's edge) output waits instead of redrawing.
    const sight = new IntersectionObserver((entries) => this.output.setVisible(entries[entries.length - 1].isIntersecting));
    sight.observe(element);

    this.releases.push(
      () => observer.disconnect(),
      () => sight.disconnect(),
      () => element.removeEventListener('paste', cancelPaste, true),
      () => element.removeEventListener('focusin', focusIn),
      () => element.removeEventListener('focusout', focusOut),
      () => input.dispose(),
    );
  }

  get rows(): number {
    return this.terminal.rows;
  }

  get cols(): number {
    return this.terminal.cols;
  }

  /** Queues the session's output, after everything written before it. */
  write(data: string): void {
    if (!this.disposed) this.output.push(data);
  }

  /** Queues text of the page's own (the scrollback, an error line), in order with the output. */
  print(text: string): void {
    if (!this.disposed) this.output.print(text);
  }

  /**
   * Writes the session's scrollback ahead of everything queued after it. While the emulator parses it, what the
   * view sends is dropped: its answers to the terminal queries in the old output (a device-attributes query
   * answered with "1;2c") would reach the program as typed input. Live queries after it are answered as usual.
   */
  replay(text: string): void {
    if (this.disposed) return;
    this.replaying += 1;
    this.terminal.write(text, () => {
      this.replaying -= 1;
    });
  }

  /** Output the shell kept back while the view was not drawn: it is drawn again from the scrollback. */
  skipped(): void {
    if (!this.disposed) this.output.skipped();
  }

  /** Stops the size watcher and the listeners, then disposes the emulator and its add-on. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.output.dispose();
    for (const release of this.releases) release();
    this.terminal.dispose();
  }

  private fit(): void {
    try {
      this.fitAddon.fit();
    } catch {
      // A hidden or zero-sized element cannot be measured; the next size change fits again.
    }
  }

  private handleKey(event: KeyboardEvent): boolean {
    const selection = this.terminal.hasSelection() ? this.terminal.getSelection() : '';
    const action = terminalKeyAction(event, selection !== '');
    // Refused here, the key is neither sent nor cancelled, so it bubbles up to the canvas's handler.
    if (action === 'canvas') return false;
    if (action === 'paste') {
      clipboard
        .readText()
        .then((text) => {
          if (text && !this.disposed) this.terminal.paste(text);
        })
        .catch((error) => console.error('Erro ao colar:', error));
      return false;
    }
    if (action === 'copy') {
      clipboard.writeText(selection).catch((error) => console.error('Erro ao copiar:', error));
      return false;
    }
    return true;
  }
}
