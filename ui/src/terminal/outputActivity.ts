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
 * the attention check runs once per quiet spell, never per chunk.
 */
export class OutputActivity {
  private tail = '';
  private status: ActivityStatus = { running: false, attention: false };
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly onChange: (status: ActivityStatus) => void,
    private readonly quietMs: number = QUIET_MS,
  ) {}

  /** Records one chunk of output and restarts the quiet timer. */
  push(data: string): void {
    this.tail = (this.tail + data).slice(-OUTPUT_TAIL_LENGTH);
    if (!this.status.running || this.status.attention) this.set({ running: true, attention: false });
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.set({ running: false, attention: detectAttention(this.tail) });
    }, this.quietMs);
  }

  /** Stops a pending quiet timer; the status and the tail stay as they are. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  outputTail(): string {
    return this.tail;
  }

  current(): ActivityStatus {
    return this.status;
  }

  private set(status: ActivityStatus): void {
    this.status = status;
    this.onChange(status);
  }
}
