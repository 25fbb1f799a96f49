import { describe, expect, it, vi } from 'vitest';
import { listenWhileMounted } from './eventSubscriptions';

describe('listenWhileMounted', () => {
  it('should remove a listener whose registration completes after disposal, and deliver nothing meanwhile', async () => {
    const unlisten = vi.fn();
    let finish: () => void = () => {};
    let deliver: (payload: unknown) => void = () => {};
    const listenTo = (_event: string, handler: (e: { payload: unknown }) => void) =>
      new Promise<() => void>((resolve) => {
        deliver = (payload) => handler({ payload });
        finish = () => resolve(unlisten);
      });
    const handler = vi.fn();
    const dispose = listenWhileMounted({ 'note-changed': handler }, listenTo);
    dispose();
    deliver({ node_id: 'n' });
    finish();
    await vi.waitFor(() => expect(unlisten).toHaveBeenCalledTimes(1));
    expect(handler).not.toHaveBeenCalled();
  });

  it('should pass payloads while mounted and remove every listener on disposal', async () => {
    const unlistens = [vi.fn(), vi.fn()];
    const handlers: Array<(e: { payload: unknown }) => void> = [];
    let next = 0;
    const listenTo = async (_event: string, handler: (e: { payload: unknown }) => void) => {
      handlers.push(handler);
      return unlistens[next++];
    };
    const seen = vi.fn();
    const dispose = listenWhileMounted({ a: seen, b: seen }, listenTo);
    await Promise.resolve();
    handlers[1]({ payload: 7 });
    expect(seen).toHaveBeenCalledWith(7);
    dispose();
    expect(unlistens.map((fn) => fn.mock.calls.length)).toEqual([1, 1]);
  });
});
