import { describe, expect, it } from 'vitest';
import { skipEmptySelectionRedraws, xtermRenderService, type SelectionRedraws } from './emptySelectionRedraws';

type Change = Parameters<SelectionRedraws['handleSelectionChanged']>;
const none: Change = [undefined, undefined, false];
const some: Change = [[0, 1], [4, 1], false];
const column: Change = [[0, 1], [4, 3], true];

describe('skipEmptySelectionRedraws', () => {
  it.each<{ name: string; changes: Change[]; redrawn: Change[] }>([
    { name: 'redraws the first empty selection, then no repeat of it', changes: [none, none, none], redrawn: [none] },
    { name: 'redraws every change that has a selection', changes: [some, some, column], redrawn: [some, some, column] },
    { name: 'redraws the clearing of a selection once', changes: [none, some, none, none, some], redrawn: [none, some, none, some] },
  ])('should $name', ({ changes, redrawn }) => {
    const seen: Change[] = [];
    const service: SelectionRedraws = { handleSelectionChanged: (...change) => void seen.push(change) };
    skipEmptySelectionRedraws(service);
    for (const change of changes) service.handleSelectionChanged(...change);
    expect(seen).toEqual(redrawn);
  });
});

describe('xtermRenderService', () => {
  it('should find the render service, or nothing when xterm is not shaped as expected', () => {
    const service = { handleSelectionChanged: () => undefined };
    expect(xtermRenderService({ _core: { _renderService: service } })).toBe(service);
    expect(xtermRenderService({ _core: { _renderService: {} } })).toBeNull();
    expect(xtermRenderService({})).toBeNull();
  });
});
