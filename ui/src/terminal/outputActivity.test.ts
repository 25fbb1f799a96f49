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
  });

  it('should never judge the output itself: only the back end marks attention', () => {
    activity.push('Do you want to proceed? (y/n) ❯ 1. Yes');
    vi.advanceTimersByTime(5000);
    expect(activity.current()).toEqual({ running: false, attention: false });
  });

  it('should keep the mark the back end gave through the quiet spell and clear it on output', () => {
    activity.push('❯ 1. Yes');
    activity.screenAsks();
    expect(activity.current()).toEqual({ running: true, attention: true });
    vi.advanceTimersByTime(900);
    expect(activity.current()).toEqual({ running: false, attention: true });
    activity.push('y');
    expect(activity.current()).toEqual({ running: true, attention: false });
  });

  it('should stay running while chunks come less than 900 ms apart', () => {
    for (let i = 0; i < 10; i += 1) {
      activity.push('.');
      vi.advanceTimersByTime(800);
    }
    expect(changes).toEqual([{ running: true, attention: false }]);
  });

  it('should show the mark of a terminal re-attached while it asks, before any output', () => {
    activity.screenAsks();
    expect(changes).toEqual([{ running: false, attention: true }]);
  });
});
