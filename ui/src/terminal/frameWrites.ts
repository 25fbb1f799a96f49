// A terminal's output gathered between frames and written into its emulator once per animation frame, and held
// while the terminal cannot be seen.

/** Asks for `run` to be called once, soon; answers the function that calls it off. */
export type FrameScheduler = (run: () => void) => () => void;

/** Frames stop while the page is hidden; output still reaches the emulator this often then. */
export const HIDDEN_PAGE_FLUSH_MS = 1000;

/** Output held for a terminal out of sight is written anyway once it grows past this many characters. */
export const HELD_OUTPUT_LIMIT = 512 * 1024;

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

/**
 * Keeps the pieces that arrive and hands them on joined, in arrival order, at the next frame: one write
 * per frame however many pieces came, and nothing when none did. While the terminal is out of sight the
 * pieces wait (the emulator would redraw for them even there) until it is seen again or they grow too many.
 */
export class FrameWrites {
  private pieces: string[] = [];
  private heldLength = 0;
  private visible = true;
  private cancelFrame: (() => void) | null = null;

  constructor(
    private readonly writeOut: (data: string) => void,
    private readonly schedule: FrameScheduler = nextFrame,
  ) {}

  push(data: string): void {
    if (data === '') return;
    this.pieces.push(data);
    this.heldLength += data.length;
    if (this.visible || this.heldLength > HELD_OUTPUT_LIMIT) this.requestFrame();
  }

  /** Whether the terminal can be seen; what waited goes out at the next frame once it can. */
  setVisible(visible: boolean): void {
    this.visible = visible;
    if (visible && this.pieces.length > 0) this.requestFrame();
  }

  /** Drops what waits; nothing is written after this. */
  dispose(): void {
    if (this.cancelFrame !== null) this.cancelFrame();
    this.cancelFrame = null;
    this.pieces = [];
    this.heldLength = 0;
  }

  private requestFrame(): void {
    if (this.cancelFrame === null) this.cancelFrame = this.schedule(() => this.flush());
  }

  private flush(): void {
    this.cancelFrame = null;
    if (!this.visible && this.heldLength <= HELD_OUTPUT_LIMIT) return;
    const pieces = this.pieces;
    this.pieces = [];
    this.heldLength = 0;
    if (pieces.length > 0) this.writeOut(pieces.length === 1 ? pieces[0] : pieces.join(''));
  }
}
