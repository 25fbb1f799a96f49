// A terminal's output gathered between frames and written into its emulator once per animation frame.

/** Asks for `run` to be called once, soon; answers the function that calls it off. */
export type FrameScheduler = (run: () => void) => () => void;

/** Frames stop while the page is hidden; output still reaches the emulator this often then. */
export const HIDDEN_PAGE_FLUSH_MS = 1000;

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
 * per frame however many pieces came, and nothing when none did.
 */
export class FrameWrites {
  private pieces: string[] = [];
  private cancelFrame: (() => void) | null = null;

  constructor(
    private readonly writeOut: (data: string) => void,
    private readonly schedule: FrameScheduler = nextFrame,
  ) {}

  push(data: string): void {
    if (data === '') return;
    this.pieces.push(data);
    if (this.cancelFrame === null) this.cancelFrame = this.schedule(() => this.flush());
  }

  /** Drops what waits; nothing is written after this. */
  dispose(): void {
    if (this.cancelFrame !== null) this.cancelFrame();
    this.cancelFrame = null;
    this.pieces = [];
  }

  private flush(): void {
    this.cancelFrame = null;
    const pieces = this.pieces;
    this.pieces = [];
    if (pieces.length > 0) this.writeOut(pieces.length === 1 ? pieces[0] : pieces.join(''));
  }
}
