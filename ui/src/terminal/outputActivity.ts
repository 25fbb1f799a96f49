// The terminal's status from its output: running while output flows, then idle or attention after a quiet spell.
import { detectAttention } from './detectAttention';

export const QUIET_MS = 900;
export const OUTPUT_TAIL_LENGTH = 3000;

export interface ActivityStatus {
  running: boolean;
  attention: boolean;
}

/**
 * Keeps the newest output and the quiet timer. The tail outlives `cancel` (a re-bound view keeps it);
 * the attention check runs once per quiet spell, never per chunk. A chunk costs an append and a clock
 * read: the tail is cut and the timer moved only now and then, so a busy terminal pays little per chunk.
 */
export class OutputActivity {
  private tail = '';
  private recent: string[] = []; // chunks not yet folded into the tail
  private recentLength = 0;
  private lastOutputAt = 0;
  private status: ActivityStatus = { running: false, attention: false };
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly onChange: (status: ActivityStatus) => void,
    private readonly quietMs: number = QUIET_MS,
  ) {}

  /** Records one chunk of output; the quiet spell starts again from now. */
  push(data: string): void {
    this.recent.push(data);
    this.recentLength += data.length;
    if (this.recentLength > OUTPUT_TAIL_LENGTH) this.foldTail();
    if (!this.status.running || this.status.attention) this.set({ running: true, attention: false });
    this.lastOutputAt = Date.now();
    if (this.timer === null) this.wait(this.quietMs);
  }

  /** Stops a pending quiet timer; the status and the tail stay as they are. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  outputTail(): string {
    this.foldTail();
    return this.tail;
  }

  current(): ActivityStatus {
    return this.status;
  }

  private foldTail(): void {
    if (this.recent.length === 0) return;
    this.tail = (this.tail + this.recent.join('')).slice(-OUTPUT_TAIL_LENGTH);
    this.recent = [];
    this.recentLength = 0;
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
      this.set({ running: false, attention: detectAttention(this.outputTail()) });
    }, ms);
  }

  private set(status: ActivityStatus): void {
    this.status = status;
    this.onChange(status);
  }
}
