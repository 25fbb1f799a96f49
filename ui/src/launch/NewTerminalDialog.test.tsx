// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { builtinProfiles } from '../profiles/builtinProfiles';
import type { TerminalNodeData } from '../nodes/nodeData';
import { NewTerminalDialog } from './NewTerminalDialog';

const node = (id: string, kind: string, label: string) => ({ id, data: { kind, label } });

describe('NewTerminalDialog', () => {
  let shell: FakeShell;
  let created: TerminalNodeData[];
  let cancelled: number;

  beforeEach(() => {
    shell = installFakeShell();
    created = [];
    cancelled = 0;
  });
  afterEach(() => cleanup());

  const open = (nodes = [node('t', 'terminal', 'Dev')], defaultCwd: string | null = '~/repo') =>
    render(
      <NewTerminalDialog
        workspaceId="ws-1"
        defaultCwd={defaultCwd}
        nodes={nodes}
        profiles={builtinProfiles()}
        onEditProfile={() => undefined}
        onCreated={(data) => created.push(data)}
        onCancel={() => (cancelled += 1)}
      />,
    );
  const nameField = () => screen.getByPlaceholderText('Ex: revisor-canvas, coder-1, planejador') as HTMLInputElement;
  const createButton = () => screen.getByRole('button', { name: 'Criar' }) as HTMLButtonElement;

  it('should create one terminal when Enter and a click land on one press', async () => {
    open([]);
    fireEvent.change(nameField(), { target: { value: 'coder-1' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    fireEvent.click(createButton());
    await act(() => settle(20));
    expect(created.map((data) => data.label)).toEqual(['coder-1']);
    expect(created[0].cwd).toBe('~/repo');
  });

  it('should show the duplicate error, disable Criar and ignore Enter for a taken name', async () => {
    open();
    fireEvent.click(screen.getByTitle('Implementa código seguindo os padrões do projeto'));
    expect(nameField().value).toBe('Dev');
    expect(screen.getByText(/Já existe um terminal ou nota chamado/).textContent).toBe(
      'Já existe um terminal ou nota chamado Dev. Use um nome diferente — nomes repetidos deixam o roteamento entre eles ambíguo.',
    );
    expect(createButton().disabled).toBe(true);
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    await act(() => settle(20));
    expect(created).toEqual([]);
  });

  it('should warn, without blocking, when the name is a subagent of the folder', async () => {
    vi.useFakeTimers();
    try {
      shell.override('list_agent_names', (args) => (args.cwd === '~/repo' ? ['reviewer'] : []));
      open([]);
      fireEvent.change(nameField(), { target: { value: 'Reviewer' } });
      await act(async () => {
        vi.advanceTimersByTime(250);
        await settle();
      });
      expect(screen.getByText(/também é um subagente/).textContent).toBe(
        '⚠ “Reviewer” também é um subagente do Claude Code. O agente pode resolver localmente (Task) em vez de chamar este terminal pelo nalvo. Considere um nome distinto — ex.: Reviewer-canvas.',
      );
      expect(createButton().disabled).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it('should drop quotes wrapping a typed folder and take a folder chosen in the folder dialog', async () => {
    open([], null);
    const folder = screen.getByLabelText('Working directory') as HTMLInputElement;
    expect(folder.placeholder).toBe('Ex: ~/Projetos/meu-projeto');
    fireEvent.change(folder, { target: { value: '"~/Projetos/a b"' } });
    expect(folder.value).toBe('~/Projetos/a b');
    shell.folderChoice = '/home/u/outro';
    fireEvent.click(screen.getByTitle('Navegar pastas do computador'));
    await act(() => settle());
    expect(folder.value).toBe('/home/u/outro');
  });

  it('should swap the initial command for the model choice when a profile picks an agent tool', () => {
    open([]);
    expect(screen.getByPlaceholderText('Ex: claude')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Ferramentas' }));
    fireEvent.click(screen.getByTitle('Terminal que abre o Codex (codex)'));
    expect(screen.queryByPlaceholderText('Ex: claude')).toBeNull();
    expect(screen.getByText('(Codex)', { exact: false })).toBeTruthy();
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Padrao da ferramenta', 'GPT-5.5', 'GPT-5.4', 'GPT-5.4 mini', 'GPT-5.3 Codex Spark']);
  });

  it('should cancel on Escape in a field', () => {
    open([]);
    fireEvent.keyDown(nameField(), { key: 'Escape' });
    expect(cancelled).toBe(1);
  });
});
