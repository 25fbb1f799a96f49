import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameWrites, HELD_OUTPUT_LIMIT, HIDDEN_PAGE_FLUSH_MS, nextFrame } from './frameWrites';

/** A scheduler whose frames come only when the test says so. */
function manualFrames() {
  const waiting: Array<() => void> = [];
  return {
    schedule: (run: () => void) => {
      waiting.push(run);
      return () => void waiting.splice(waiting.indexOf(run), 1);
    },
    frame: () => waiting.splice(0).forEach((run) => run()),
    waiting: () => waiting.length,
  };
}

/** A FrameWrites over manual frames, and what it wrote. */
function recordedWrites() {
  const frames = manualFrames();
  const written: string[] = [];
  return { frames, written, writes: new FrameWrites((data) => written.push(data), frames.schedule) };
}

describe('FrameWrites', () => {
  it('should write what arrived during a frame once, joined in arrival order', () => {
    const { frames, written, writes } = recordedWrites();
    writes.push('ab');
    writes.push('\x1b[31m');
    writes.push('c\r\n');
    expect(written).toEqual([]);
    expect(frames.waiting()).toBe(1);
    frames.frame();
    writes.push('d');
    frames.frame();
    expect(written).toEqual(['ab\x1b[31mc\r\n', 'd']);
  });

  it('should ask for no frame when nothing arrives, and none for empty pieces', () => {
    const { frames, written, writes } = recordedWrites();
    writes.push('');
    expect(frames.waiting()).toBe(0);
    frames.frame();
    expect(written).toEqual([]);
  });

  it('should hold output while out of sight and write it, in order, once seen', () => {
    const { frames, written, writes } = recordedWrites();
    writes.push('a');
    frames.frame();
    writes.push('b');
    writes.setVisible(false);
    frames.frame();
    writes.push('c');
    frames.frame();
    expect(written).toEqual(['a']);
    expect(frames.waiting()).toBe(0);
    writes.setVisible(true);
    frames.frame();
    expect(written).toEqual(['a', 'bc']);
  });

  it('should write held output anyway once it grows past the limit', () => {
    const { frames, written, writes } = recordedWrites();
    writes.setVisible(false);
    writes.push('x'.repeat(HELD_OUTPUT_LIMIT));
    frames.frame();
    expect(written).toEqual([]);
    writes.push('y');
    frames.frame();
    expect(written).toEqual(['x'.repeat(HELD_OUTPUT_LIMIT) + 'y']);
    writes.push('z');
    frames.frame();
    expect(written).toHaveLength(1);
  });

  it('should drop what waits once disposed', () => {
    const { frames, written, writes } = recordedWrites();
    writes.push('late');
    writes.dispose();
    frames.frame();
    expect(written).toEqual([]);
    expect(frames.waiting()).toBe(0);
  });
});

describe('nextFrame', () => {
  let frames: Array<() => void>;

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => void (frames[id - 1] = () => undefined));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('should run once at the frame and not again at the backstop', () => {
    const run = vi.fn();
    nextFrame(run);
    frames.forEach((frame) => frame());
    vi.advanceTimersByTime(HIDDEN_PAGE_FLUSH_MS);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('should run at the backstop when frames stop (a hidden page), and not again at a later frame', () => {
    const run = vi.fn();
    nextFrame(run);
    vi.advanceTimersByTime(HIDDEN_PAGE_FLUSH_MS);
    expect(run).toHaveBeenCalledTimes(1);
    frames.forEach((frame) => frame());
    expect(run).toHaveBeenCalledTimes(1);
  });
});
