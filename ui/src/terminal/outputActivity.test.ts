import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OutputActivity, type ActivityStatus } from './outputActivity';

describe('OutputActivity', () => {
  let changes: ActivityStatus[];
  let activity: OutputActivity;

  beforeEach(() => {
    vi.useFakeTimers();
    changes = [];
    activity = new OutputActivity((status) => changes.push(status));
  });
  afterEach(() => vi.useRealTimers());

  it('should run on output and turn idle 900 ms after the last chunk', () => {
    activity.push('compiling…\n');
    expect(activity.current()).toEqual({ running: true, attention: false });
    vi.advanceTimersByTime(899);
    expect(activity.current().running).toBe(true);
    vi.advanceTimersByTime(1);
    expect(activity.current()).toEqual({ running: false, attention: false });
  });

  it('should count the quiet spell from the last chunk, not from the first', () => {
    activity.push('a');
    vi.advanceTimersByTime(500);
    activity.push('b');
    vi.advanceTimersByTime(899);
    expect(activity.current().running).toBe(true);
    vi.advanceTimersByTime(1);
    expect(activity.current()).toEqual({ running: false, attention: false });
    expect(activity.outputTail()).toBe('ab');
  });

  it('should raise attention when the quiet output asks a coloured question', () => {
    activity.push('\x1b[33mDo you want to proceed?\x1b[0m ');
    activity.push('\x1b[2m(y/n)\x1b[0m');
    vi.advanceTimersByTime(900);
    expect(activity.current()).toEqual({ running: false, attention: true });
  });

  it('should stay running and never judge attention while chunks come less than 900 ms apart', () => {
    for (let i = 0; i < 10; i += 1) {
      activity.push(i === 0 ? 'Do you want to proceed? (y/n)' : '.');
      vi.advanceTimersByTime(800);
    }
    expect(changes).toEqual([{ running: true, attention: false }]);
  });

  it('should clear attention at once when new output arrives', () => {
    activity.push('❯ 1. Yes');
    vi.advanceTimersByTime(900);
    expect(activity.current().attention).toBe(true);
    activity.push('y');
    expect(activity.current()).toEqual({ running: true, attention: false });
  });

  it('should keep only the newest 3,000 characters of output', () => {
    activity.push('a'.repeat(2990));
    activity.push('b'.repeat(20));
    expect(activity.outputTail()).toBe('a'.repeat(2980) + 'b'.repeat(20));
  });

  it('should judge the tail kept across a cancelled timer (a re-bound view)', () => {
    activity.push('Would you like to continue');
    activity.cancel();
    vi.advanceTimersByTime(5000);
    expect(activity.current().running).toBe(true);
    activity.push(' ');
    vi.advanceTimersByTime(900);
    expect(activity.current().attention).toBe(true);
  });
});
