import { describe, expect, it } from 'vitest';
import { canvasKeyAction, isEditableTarget } from './keyboard';
import { confirmationFor, currentConfirmation, enqueueConfirmation, needsMemoryCheck } from './removal';
import type { NodeData } from '../nodes/nodeData';

const terminal = (tool: string | null | undefined, label = 'term-1') => ({
  id: `t-${tool}`,
  type: 'terminal',
  data: { id: `t-${tool}`, kind: 'terminal', label, cwd: null, command: null, tool } as NodeData,
});

describe('needsMemoryCheck', () => {
  it.each([
    ['claude', 'ws-a', true],
    ['codex', 'ws-a', true],
    ['shell', 'ws-a', false],
    [null, 'ws-a', false],
    [undefined, 'ws-a', false],
    ['claude', null, false],
  ])('should check a terminal with tool %s in workspace %s: %s', (tool, workspaceId, expected) => {
    expect(needsMemoryCheck(terminal(tool), workspaceId)).toBe(expected);
  });

  it('should not check a note', () => {
    expect(needsMemoryCheck({ id: 'n', type: 'note', data: { id: 'n', kind: 'note', label: 'n' } }, 'ws-a')).toBe(false);
  });
});

describe('the confirmation queue', () => {
  it('should give each agent its own confirmation, once, in order', () => {
    let queue = enqueueConfirmation([], { nodeId: 'a', label: 'A' });
    queue = enqueueConfirmation(queue, { nodeId: 'b', label: 'B' });
    queue = enqueueConfirmation(queue, { nodeId: 'a', label: 'A' });
    expect(queue.map((item) => item.nodeId)).toEqual(['a', 'b']);
  });

  it('should skip a confirmation whose node is gone', () => {
    const queue = [{ nodeId: 'a', label: 'A' }, { nodeId: 'b', label: 'B' }];
    expect(currentConfirmation(queue, new Set(['b']))?.nodeId).toBe('b');
    expect(currentConfirmation(queue, new Set())).toBeNull();
  });

  it('should name a node without a label by its id', () => {
    expect(confirmationFor(terminal('claude', '')).label).toBe('t-claude');
  });
});

describe('canvasKeyAction', () => {
  const free = { modalOpen: false, editableTarget: false };
  it.each([
    [{ key: 't', ctrlKey: true }, { modalOpen: true, editableTarget: true }, 'openTerminal'],
    [{ key: 'T', ctrlKey: true }, free, 'openTerminal'],
    [{ key: 'N', ctrlKey: true }, { modalOpen: false, editableTarget: true }, 'addNote'],
    [{ key: 't', ctrlKey: false }, free, null],
    [{ key: 'Escape', ctrlKey: false }, free, 'escape'],
    [{ key: 'Delete', ctrlKey: false }, free, 'delete'],
    [{ key: 'Backspace', ctrlKey: false }, free, 'delete'],
    [{ key: 'Backspace', ctrlKey: false }, { modalOpen: false, editableTarget: true }, null],
    [{ key: 'Delete', ctrlKey: false }, { modalOpen: true, editableTarget: false }, null],
    [{ key: 'z', ctrlKey: true }, free, 'noHistory'],
    [{ key: 'Z', ctrlKey: true }, { modalOpen: true, editableTarget: false }, 'noHistory'],
    [{ key: 'y', ctrlKey: true }, free, 'noHistory'],
    [{ key: 'z', ctrlKey: true }, { modalOpen: false, editableTarget: true }, null],
    [{ key: 'z', ctrlKey: false }, free, null],
  ])('should map %j with guards %j to %s', (event, guards, action) => {
    expect(canvasKeyAction(event, guards)).toBe(action);
  });

  it.each([
    [{ tagName: 'INPUT' }, true],
    [{ tagName: 'textarea' }, true],
    [{ tagName: 'DIV', isContentEditable: true }, true],
    [{ tagName: 'DIV', isContentEditable: false }, false],
    [null, false],
  ])('should judge %j editable: %s', (target, editable) => {
    expect(isEditableTarget(target)).toBe(editable);
  });
});
