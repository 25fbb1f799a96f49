// The terminal's status: running while output flows, idle after a quiet spell, attention when the back end
// judged the terminal's screen to ask its user something.

export const QUIET_MS = 900;

export interface ActivityStatus {
  running: boolean;
  attention: boolean;
}

/**
 * Keeps the quiet timer. The back end reads the screen (drawn here or not) and says when it asks; any output
 * clears the mark at once. A chunk costs a clock read: the timer is moved only now and then.
 */
export class OutputActivity {
  private lastOutputAt = 0;
  private status: ActivityStatus = { running: false, attention: false };
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly onChange: (status: ActivityStatus) => void,
    private readonly quietMs: number = QUIET_MS,
  ) {}

  /** Records one chunk of output; the quiet spell starts again from now. */
  push(_data: string): void {
    if (!this.status.running || this.status.attention) this.set({ running: true, attention: false });
    this.lastOutputAt = Date.now();
    if (this.timer === null) this.wait(this.quietMs);
  }

  /** The back end saw the screen ask its user for a decision. */
  screenAsks(): void {
    if (!this.status.attention) this.set({ running: this.status.running, attention: true });
  }

  /** Stops a pending quiet timer; the status stays as it is. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  current(): ActivityStatus {
    return this.status;
  }

  // The timer is not moved by each chunk: when it fires early it waits out the rest of the spell.
  private wait(ms: number): void {
    this.timer = setTimeout(() => {
      const quietFor = Date.now() - this.lastOutputAt;
      if (quietFor < this.quietMs) {
        this.wait(this.quietMs - quietFor);
        return;
      }
      this.timer = null;
      this.set({ running: false, attention: this.status.attention });
    }, ms);
  }

  private set(status: ActivityStatus): void {
    this.status = status;
    this.onChange(status);
  }
}
