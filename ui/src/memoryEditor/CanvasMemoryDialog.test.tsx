// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NodeData } from '../nodes/nodeData';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { CanvasMemoryDialog } from './CanvasMemoryDialog';

const agent = (memoryEnabled?: boolean): NodeData =>
  ({ id: 'terminal-x', kind: 'terminal', label: 'revisor', cwd: null, command: 'claude', tool: 'claude', model: null, persona: 'Revise PRs.', icon: null, memoryEnabled, agentSessionId: null }) as NodeData;

describe('CanvasMemoryDialog', () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = installFakeShell();
  });
  afterEach(() => cleanup());

  it.each([
    ['on', true, false, false],
    ['absent (counts as on)', undefined, false, false],
    ['off', false, true, true],
  ])('should flip a switch that is %s and rewrite the persona accordingly', async (_name, stored, next, withMemory) => {
    const onUpdate = vi.fn();
    render(<CanvasMemoryDialog workspaceId="ws-a" node={agent(stored)} onUpdate={onUpdate} onClose={() => {}} />);
    await act(settle);
    expect(screen.getByRole('dialog', { name: 'Memória de revisor' })).toBeTruthy();
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(!next);
    fireEvent.click(screen.getByRole('checkbox'));
    await act(settle);
    expect(onUpdate).toHaveBeenCalledWith('terminal-x', { memoryEnabled: next });
    const persona = fake.files.get('personas/terminal-x.md')!;
    expect(persona.startsWith('Revise PRs.\n\n')).toBe(true);
    expect(persona.includes('## Sua memoria persistente')).toBe(withMemory);
  });

  it('should show nothing and close once the terminal left the canvas', () => {
    const onClose = vi.fn();
    const { container } = render(<CanvasMemoryDialog workspaceId="ws-a" node={undefined} onUpdate={() => {}} onClose={onClose} />);
    expect(container.innerHTML).toBe('');
    expect(onClose).toHaveBeenCalled();
  });
});
