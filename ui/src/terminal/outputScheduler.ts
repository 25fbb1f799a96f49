// When each terminal's output goes into its emulator: the focused terminal's at once, so a key's echo never
// waits behind other terminals; the others' at most every so often while they are busy, oldest first, under
// a per-frame budget, a smaller one while the focused terminal is in use. Output is acknowledged once the
// emulator has parsed it, which paces the programs; a terminal that is not drawn (out of sight, or the page
// hidden) takes its output in at once, keeps a bounded amount and, past it, is drawn again from its session's
// scrollback once it can be seen.

/** Asks for `run` to be called once, soon; answers the function that calls it off. */
export type FrameScheduler = (run: () => void) => () => void;

/** Frames stop while the page is hidden; output still reaches the emulators this often then. */
export const HIDDEN_PAGE_FLUSH_MS = 1000;

/** Output kept for a terminal that is not drawn; past this many characters it is dropped and the view redrawn. */
export const HELD_OUTPUT_LIMIT = 512 * 1024;

/** A terminal without focus is written at most this often; one that was quiet longer is written at the next frame. */
export const BUSY_WRITE_INTERVAL_MS = 250;

/**
 * A terminal with this much waiting is written at the next frame whatever its interval: its program is held
 * until the page has taken its output in, so a flood goes at the page's pace, not at one write per interval.
 */
export const FLOOD_BACKLOG = 64 * 1024;

/**
 * Characters handed to terminals without focus in one frame; the emulators parse what they are handed
 * soon after, so this bounds the parsing that lands between two frames. The rest waits for the next frame.
 */
export const FRAME_CHARACTER_BUDGET = 128 * 1024;

/**
 * The budget while the focused terminal is in use (it printed within TYPING_WINDOW_MS): the frames that
 * bring its echo then carry little of the others' floods.
 */
export const TYPING_FRAME_CHARACTER_BUDGET = 16 * 1024;
export const TYPING_WINDOW_MS = 1000;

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

/** What an outlet needs of its terminal's emulator and session. */
export interface OutletSink {
  /** Hands `data` to the emulator; `parsed` is called once it has parsed it. May throw. */
  write(data: string, parsed: () => void): void;
  /** The page took in `count` more characters of the session's output: parsed, or kept without drawing. */
  acknowledge(count: number): void;
  /** What was kept without drawing outgrew the limit and was dropped: draw the view again from the scrollback. */
  redraw(): void;
  /** The view is drawn (true) or not (false) from now on; told once per change, false last. */
  drawn?(drawn: boolean): void;
}

/** One terminal's way into the scheduler. */
export interface TerminalOutlet {
  /** Queues the session's output; it reaches the emulator after everything queued before it. */
  push(data: string): void;
  /** Queues text of the page's own (scrollback, an error line), in order with the output; nobody is owed it. */
  print(text: string): void;
  /** Whether the terminal can be seen; what waited goes out once it can. */
  setVisible(visible: boolean): void;
  /** Whether the terminal has the keyboard; while it has, its output is written at once. */
  setFocused(focused: boolean): void;
  /** Output was kept back from the page: what waits is dropped and the view drawn again from the scrollback. */
  skipped(): void;
  /** Drops what waits, acknowledging it; nothing is written after this. */
  dispose(): void;
}

class Outlet implements TerminalOutlet {
  pieces: string[] = [];
  owed: number[] = []; // per piece: characters of session output it carries that are not acknowledged yet
  length = 0;
  owedTotal = 0;
  inEmulator = 0; // characters of session output handed to the emulator and not parsed yet
  visible = true;
  focused = false;
  writtenAt = Number.NEGATIVE_INFINITY;
  disposed = false;
  stale = false; // output was dropped undrawn: the view is redrawn once it is drawn again
  private failed = false;
  private toldDrawn: boolean | null = null;

  constructor(
    private readonly scheduler: OutputScheduler,
    private readonly sink: OutletSink,
  ) {}

  get drawn(): boolean {
    return this.visible && this.scheduler.pageVisible;
  }

  push(data: string): void {
    if (data === '' || this.disposed) return;
    if (this.drawn) {
      this.keep(data, data.length);
    } else {
      this.sink.acknowledge(data.length);
      this.keep(data, 0);
    }
    this.scheduler.arrived(this);
  }

  print(text: string): void {
    if (text === '' || this.disposed) return;
    this.keep(text, 0);
    this.scheduler.arrived(this);
  }

  setVisible(visible: boolean): void {
    this.visible = visible;
    this.drawnChanged();
  }

  setFocused(focused: boolean): void {
    this.focused = focused;
    this.scheduler.arrived(this);
  }

  skipped(): void {
    if (this.disposed) return;
    if (this.owedTotal > 0) this.sink.acknowledge(this.owedTotal);
    this.clear();
    this.stale = true;
    if (this.drawn) this.drawnChanged();
  }

  dispose(): void {
    if (this.disposed) return;
    const owed = this.owedTotal + this.inEmulator;
    this.disposed = true;
    this.clear();
    this.inEmulator = 0;
    if (owed > 0) this.sink.acknowledge(owed);
    this.tellDrawn(false);
    this.scheduler.closed(this);
  }

  /** Tells the sink whether the view is drawn, when that changed since it was last told. */
  tellDrawn(drawn: boolean): void {
    if (drawn === this.toldDrawn) return;
    this.toldDrawn = drawn;
    this.sink.drawn?.(drawn);
  }

  /** Whether what waits may be written now. */
  get writable(): boolean {
    return this.length > 0 && this.drawn;
  }

  /** Not drawn, what waits is taken in now; drawn again, it is written, or the view redrawn if some was dropped. */
  drawnChanged(): void {
    if (this.disposed) return;
    this.tellDrawn(this.drawn);
    if (!this.drawn) {
      if (this.owedTotal > 0) this.sink.acknowledge(this.owedTotal);
      this.owed.fill(0);
      this.owedTotal = 0;
      this.dropIfOverLimit();
      return;
    }
    if (this.stale) {
      this.stale = false;
      this.clear();
      this.sink.redraw();
      return;
    }
    this.scheduler.arrived(this);
  }

  /**
   * Hands what waits to the emulator in arrival order, whole pieces joined up to the chunk limit: all of it, or
   * the first pieces that fit `limit` (at least one); the rest waits. Answers how many characters went.
   */
  flush(now: number, limit = Number.POSITIVE_INFINITY): number {
    let taken = this.pieces.length;
    let length = this.length;
    if (length > limit) {
      taken = 0;
      length = 0;
      while (taken < this.pieces.length && (taken === 0 || length + this.pieces[taken].length <= limit)) {
        length += this.pieces[taken].length;
        taken += 1;
      }
    }
    const pieces = this.pieces.splice(0, taken);
    const owed = this.owed.splice(0, taken);
    this.length -= length;
    for (const units of owed) this.owedTotal -= units;
    this.writtenAt = now;
    let start = 0;
    let chunkLength = 0;
    for (let at = 0; at < pieces.length; at += 1) {
      if (at > start && chunkLength + pieces[at].length > WRITE_CHUNK_LIMIT) {
        this.writeOut(pieces, owed, start, at);
        start = at;
        chunkLength = 0;
      }
      chunkLength += pieces[at].length;
    }
    this.writeOut(pieces, owed, start, pieces.length);
    return length;
  }

  private keep(data: string, owed: number): void {
    if (this.stale) return; // the redraw brings it back from the scrollback
    this.pieces.push(data);
    this.owed.push(owed);
    this.length += data.length;
    this.owedTotal += owed;
    if (!this.drawn) this.dropIfOverLimit();
  }

  private dropIfOverLimit(): void {
    if (this.length <= HELD_OUTPUT_LIMIT) return;
    this.clear();
    this.stale = true;
  }

  private clear(): void {
    this.pieces = [];
    this.owed = [];
    this.length = 0;
    this.owedTotal = 0;
  }

  /** One write of pieces [start, end); a write the emulator refuses is logged once and counts as taken in. */
  private writeOut(pieces: string[], owed: number[], start: number, end: number): void {
    const data = end - start === 1 ? pieces[start] : pieces.slice(start, end).join('');
    let count = 0;
    for (let at = start; at < end; at += 1) count += owed[at];
    this.inEmulator += count;
    let settled = false;
    const parsed = () => {
      if (settled || this.disposed) return;
      settled = true;
      this.inEmulator -= count;
      if (count > 0) this.sink.acknowledge(count);
    };
    try {
      this.sink.write(data, parsed);
    } catch (error) {
      if (!this.failed) console.error('[terminal] escrita no emulador falhou:', error);
      this.failed = true;
      parsed();
    }
  }
}

/** Decides, frame by frame, which terminals' output goes into their emulators. */
export class OutputScheduler {
  private readonly outlets = new Set<Outlet>();
  private cancelFrame: (() => void) | null = null;
  pageVisible = true;

  constructor(
    private readonly schedule: FrameScheduler = nextFrame,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** A new terminal's outlet. */
  open(sink: OutletSink): TerminalOutlet {
    const outlet = new Outlet(this, sink);
    this.outlets.add(outlet);
    outlet.tellDrawn(outlet.drawn);
    return outlet;
  }

  /** Whether the page itself can be seen; a hidden page draws none of its terminals. */
  setPageVisible(visible: boolean): void {
    this.pageVisible = visible;
    for (const outlet of [...this.outlets]) outlet.drawnChanged();
  }

  /** Something changed for `outlet`: a focused one is written now, any other waits for a frame. */
  arrived(outlet: Outlet): void {
    if (!outlet.writable) return;
    if (outlet.focused) outlet.flush(this.now());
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

  /**
   * Writes the terminals that are due, longest unwritten first, whole pieces until the frame's budget is spent;
   * the first always gets at least one piece.
   */
  private frame(): void {
    this.cancelFrame = null;
    const now = this.now();
    const waiting = [...this.outlets].filter((outlet) => outlet.writable);
    const due = waiting.filter(
      (outlet) => outlet.focused || outlet.length >= FLOOD_BACKLOG || now - outlet.writtenAt >= BUSY_WRITE_INTERVAL_MS,
    );
    // Never-written terminals (-Infinity) tie among themselves and keep the order they were opened in.
    due.sort((a, b) => (a.writtenAt === b.writtenAt ? 0 : a.writtenAt < b.writtenAt ? -1 : 1));
    const typing = [...this.outlets].some((outlet) => outlet.focused && now - outlet.writtenAt < TYPING_WINDOW_MS);
    const budget = typing ? TYPING_FRAME_CHARACTER_BUDGET : FRAME_CHARACTER_BUDGET;
    let spent = 0;
    try {
      for (const outlet of due) {
        const limit = outlet.focused ? Number.POSITIVE_INFINITY : budget - spent;
        if (spent > 0 && outlet.pieces[0].length > limit) break;
        spent += outlet.flush(now, limit);
      }
    } finally {
      if (waiting.some((outlet) => outlet.writable)) this.requestFrame();
    }
  }
}

/** The page's one scheduler, shared by every terminal so the budget covers them all. */
export const terminalOutput = new OutputScheduler();

if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', () => terminalOutput.setPageVisible(document.visibilityState !== 'hidden'));
}
