import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemorySlotWrites } from './memoryWrites';

describe('MemorySlotWrites', () => {
  let timed: Array<[string, string]>;
  let flushed: Array<[string, string]>;
  let writes: MemorySlotWrites;

  beforeEach(() => {
    vi.useFakeTimers();
    timed = [];
    flushed = [];
    writes = new MemorySlotWrites(
      (slot, content) => timed.push([slot, content]),
      (slot, content) => flushed.push([slot, content]),
    );
  });
  afterEach(() => vi.useRealTimers());

  it('should send only the newest text, 400 ms after the last change', () => {
    writes.schedule('project', 'a');
    vi.advanceTimersByTime(300);
    writes.schedule('project', 'ab');
    vi.advanceTimersByTime(399);
    expect(timed).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(timed).toEqual([['project', 'ab']]);
    vi.advanceTimersByTime(5000);
    expect(timed).toHaveLength(1);
  });

  it('should give each slot its own timer, so two slots edited within 400 ms write twice', () => {
    writes.schedule('memory', 'resumo');
    vi.advanceTimersByTime(200);
    writes.schedule('user', 'prefere pt-BR');
    vi.advanceTimersByTime(400);
    expect(timed).toEqual([
      ['memory', 'resumo'],
      ['user', 'prefere pt-BR'],
    ]);
  });

  it('should send every pending text at a flush, in slot order, and cancel the timers', () => {
    writes.schedule('user', 'u');
    writes.schedule('project', 'p');
    vi.advanceTimersByTime(100);
    writes.flushAll();
    expect(flushed).toEqual([
      ['project', 'p'],
      ['user', 'u'],
    ]);
    vi.advanceTimersByTime(1000);
    expect(timed).toEqual([]);
  });

  it('should send nothing at a flush once the timer already wrote', () => {
    writes.schedule('feedback', 'f');
    vi.advanceTimersByTime(400);
    writes.flushAll();
    expect(timed).toEqual([['feedback', 'f']]);
    expect(flushed).toEqual([]);
  });
});
