// When each terminal's output goes into its emulator: the focused terminal's at once, so a key's echo never
// waits behind other terminals; the others' at most every so often while they are busy, oldest first, under
// a per-frame budget; a terminal out of sight holds its output until it is seen.

/** Asks for `run` to be called once, soon; answers the function that calls it off. */
export type FrameScheduler = (run: () => void) => () => void;

/** Frames stop while the page is hidden; output still reaches the emulators this often then. */
export const HIDDEN_PAGE_FLUSH_MS = 1000;

/** Output held for a terminal out of sight is written anyway once it grows past this many characters. */
export const HELD_OUTPUT_LIMIT = 512 * 1024;

/** A terminal without focus is written at most this often; one that was quiet longer is written at the next frame. */
export const BUSY_WRITE_INTERVAL_MS = 100;

/**
 * Characters handed to terminals without focus in one frame; the emulators parse what they are handed
 * soon after, so this bounds the parsing that lands between two frames. The rest waits for the next frame.
 */
export const FRAME_CHARACTER_BUDGET = 128 * 1024;

/**
 * Pieces are handed to the emulator joined into writes of about this many characters at most: xterm parses
 * each write whole before it looks at the clock, so one huge write would hold the page for its whole length.
 */
export const WRITE_CHUNK_LIMIT = 32 * 1024;

/** The next animation frame, or the backstop when the page is hidden and frames do not come. */
export const nextFrame: FrameScheduler = (run) => {
  let pending = true;
  const once = () => {
    if (!pending) return;
    cancel();
    run();
  };
  const frame = requestAnimationFrame(once);
  const backstop = setTimeout(once, HIDDEN_PAGE_FLUSH_MS);
  const cancel = () => {
    pending = false;
    cancelAnimationFrame(frame);
    clearTimeout(backstop);
  };
  return cancel;
};

/** One terminal's way into the scheduler. */
export interface TerminalOutlet {
  /** Queues output; it reaches the emulator after everything pushed before it. */
  push(data: string): void;
  /** Whether the terminal can be seen; what waited goes out once it can. */
  setVisible(visible: boolean): void;
  /** Whether the terminal has the keyboard; while it has, its output is written at once. */
  setFocused(focused: boolean): void;
  /** Drops what waits; nothing is written after this. */
  dispose(): void;
}

function joined(pieces: string[], start: number, end: number): string {
  return end - start === 1 ? pieces[start] : pieces.slice(start, end).join('');
}

class Outlet implements TerminalOutlet {
  pieces: string[] = [];
  length = 0;
  visible = true;
  focused = false;
  writtenAt = Number.NEGATIVE_INFINITY;
  disposed = false;

  constructor(
    private readonly scheduler: OutputScheduler,
    private readonly writeOut: (data: string) => void,
  ) {}

  push(data: string): void {
    if (data === '' || this.disposed) return;
    this.pieces.push(data);
    this.length += data.length;
    this.scheduler.arrived(this);
  }

  setVisible(visible: boolean): void {
    this.visible = visible;
    this.scheduler.arrived(this);
  }

  setFocused(focused: boolean): void {
    this.focused = focused;
    this.scheduler.arrived(this);
  }

  dispose(): void {
    this.disposed = true;
    this.pieces = [];
    this.length = 0;
    this.scheduler.closed(this);
  }

  /** Whether what waits may be written at all now (seen, or held too long to keep). */
  get writable(): boolean {
    return this.length > 0 && (this.visible || this.length > HELD_OUTPUT_LIMIT);
  }

  /** Hands everything that waits to the emulator in arrival order, whole pieces joined up to the chunk limit. */
  flush(now: number): number {
    const pieces = this.pieces;
    const length = this.length;
    this.pieces = [];
    this.length = 0;
    this.writtenAt = now;
    let start = 0;
    let chunkLength = 0;
    for (let at = 0; at < pieces.length; at += 1) {
      if (at > start && chunkLength + pieces[at].length > WRITE_CHUNK_LIMIT) {
        this.writeOut(joined(pieces, start, at));
        start = at;
        chunkLength = 0;
      }
      chunkLength += pieces[at].length;
    }
    this.writeOut(joined(pieces, start, pieces.length));
    return length;
  }
}

/** Decides, frame by frame, which terminals' output goes into their emulators. */
export class OutputScheduler {
  private readonly outlets = new Set<Outlet>();
  private cancelFrame: (() => void) | null = null;

  constructor(
    private readonly schedule: FrameScheduler = nextFrame,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** A new terminal's outlet; `writeOut` receives its output. */
  open(writeOut: (data: string) => void): TerminalOutlet {
    const outlet = new Outlet(this, writeOut);
    this.outlets.add(outlet);
    return outlet;
  }

  /** Something changed for `outlet`: a focused one is written now, any other waits for a frame. */
  arrived(outlet: Outlet): void {
    if (!outlet.writable) return;
    if (outlet.focused && outlet.visible) outlet.flush(this.now());
    else this.requestFrame();
  }

  closed(outlet: Outlet): void {
    this.outlets.delete(outlet);
    if (this.outlets.size === 0 && this.cancelFrame !== null) {
      this.cancelFrame();
      this.cancelFrame = null;
    }
  }

  private requestFrame(): void {
    if (this.cancelFrame === null) this.cancelFrame = this.schedule(() => this.frame());
  }

  /** Writes the terminals that are due, longest unwritten first, until the frame's budget is spent. */
  private frame(): void {
    this.cancelFrame = null;
    const now = this.now();
    const waiting = [...this.outlets].filter((outlet) => outlet.writable);
    const due = waiting.filter((outlet) => outlet.focused || now - outlet.writtenAt >= BUSY_WRITE_INTERVAL_MS);
    // Never-written terminals (-Infinity) tie among themselves and keep the order they were opened in.
    due.sort((a, b) => (a.writtenAt === b.writtenAt ? 0 : a.writtenAt < b.writtenAt ? -1 : 1));
    let spent = 0;
    for (const outlet of due) {
      if (spent > 0 && spent + outlet.length > FRAME_CHARACTER_BUDGET) break;
      spent += outlet.flush(now);
    }
    if (waiting.some((outlet) => outlet.writable)) this.requestFrame();
  }
}

/** The page's one scheduler, shared by every terminal so the budget covers them all. */
export const terminalOutput = new OutputScheduler();
