// Per-slot delayed memory writes: the newest text of each slot goes out 400 ms after its last change.
import { MEMORY_SLOTS } from '../memory/agentMemory';
import type { MemorySlotKey } from './memorySlots';

export const MEMORY_WRITE_DELAY_MS = 400;

export type SlotSender = (slot: MemorySlotKey, content: string) => void;

/**
 * Holds at most one pending text and one timer per slot. A timer sends through `onTimer`;
 * `flushAll` (closing the dialog, switching ids) sends every pending text through `onFlush`.
 */
export class MemorySlotWrites {
  private readonly pending = new Map<MemorySlotKey, string>();
  private readonly timers = new Map<MemorySlotKey, ReturnType<typeof setTimeout>>();

  constructor(
    private readonly onTimer: SlotSender,
    private readonly onFlush: SlotSender,
    private readonly delayMs: number = MEMORY_WRITE_DELAY_MS,
  ) {}

  /** Replaces the slot's pending text and restarts its timer. */
  schedule(slot: MemorySlotKey, content: string): void {
    this.pending.set(slot, content);
    const timer = this.timers.get(slot);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.set(
      slot,
      setTimeout(() => this.fire(slot), this.delayMs),
    );
  }

  hasPending(slot: MemorySlotKey): boolean {
    return this.pending.has(slot);
  }

  private fire(slot: MemorySlotKey): void {
    this.timers.delete(slot);
    const content = this.pending.get(slot);
    if (content === undefined) return;
    this.pending.delete(slot);
    this.onTimer(slot, content);
  }

  /** Sends every pending text at once, in slot order, and cancels every timer. */
  flushAll(): void {
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
    for (const slot of MEMORY_SLOTS) {
      const content = this.pending.get(slot);
      if (content !== undefined) this.onFlush(slot, content);
    }
    this.pending.clear();
  }
}
