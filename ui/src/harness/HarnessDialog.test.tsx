// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { HarnessDialog } from './HarnessDialog';
import { useHarnessImport, type CreateWorkspace } from './useHarnessImport';

const definitions = [
  { filename: 'coder.md', content: '---\nmodel: opus\n---\nCodifique.' },
  { filename: 'planner.md', content: 'Delegue ao coder e ao tester.' },
  { filename: 'tester.md', content: '---\nmodel: gpt-x \n---\nTeste.' },
];

function Screen({ create }: { create: CreateWorkspace }) {
  const harness = useHarnessImport(create);
  return (
    <>
      <button type="button" onClick={() => void harness.chooseHarnessFolder()}>
        Importar harness
      </button>
      {harness.dialog && <HarnessDialog state={harness.dialog} busy={harness.busy} onImport={() => void harness.importHarness()} onClose={harness.close} />}
    </>
  );
}

describe('HarnessDialog', () => {
  let fake: FakeShell;
  let errors: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    fake = installFakeShell();
    fake.folderChoice = '/home/ana/pipeline';
    fake.override('read_harness_agents', () => definitions);
    errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  async function openDialog(create: CreateWorkspace = vi.fn(async () => 'ws')) {
    const view = render(<Screen create={create} />);
    fireEvent.click(screen.getByRole('button', { name: 'Importar harness' }));
    await act(settle);
    return view;
  }

  it('should list the agents with the hub, its badge and the models', async () => {
    const { container } = await openDialog();
    expect(screen.getByRole('dialog', { name: 'Importar harness' })).toBeTruthy();
    expect(container.querySelector('.dialog-code')?.textContent).toBe('/home/ana/pipeline');
    expect(container.querySelector('.harness-summary')?.textContent).toBe(
      '3 agentes detectados — orquestrador: planner (será conectado a todos os demais)',
    );
    const rows = [...container.querySelectorAll('.harness-agent')].map((row) => row.textContent);
    expect(rows).toEqual(['smart_toycoderclaude-opus-4-8', 'hubplannerhubmodelo padrão', 'smart_toytestergpt-x']);
    expect(screen.getByRole('button', { name: 'Importar 3 agentes' })).toBeTruthy();
  });

  it('should say when there is no clear orchestrator', async () => {
    fake.override('read_harness_agents', () => definitions.slice(0, 1).concat({ filename: 'beta.md', content: 'x' }, { filename: 'gama.md', content: 'y' }));
    const { container } = await openDialog();
    expect(container.querySelector('.harness-summary')?.textContent).toBe('3 agentes detectados — sem orquestrador claro; importa sem conexões');
  });

  it('should show a read failure with only "Fechar"', async () => {
    fake.override('read_harness_agents', () => {
      throw 'Pasta nao encontrada: /home/ana/pipeline';
    });
    const { container } = await openDialog();
    expect(container.querySelector('.dialog-error')?.textContent).toBe('Pasta nao encontrada: /home/ana/pipeline');
    expect(screen.queryByRole('button', { name: /Importar \d/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('should import once, stay open while busy, then close and create the workspace', async () => {
    let finishCreate: () => void = () => {};
    const create = vi.fn<CreateWorkspace>(() => new Promise<unknown>((resolve) => (finishCreate = () => resolve('ws'))));
    let releaseWrites: () => void = () => {};
    const gate = new Promise<void>((resolve) => (releaseWrites = resolve));
    fake.override('memory_dir_path', () => gate.then(() => '/home/user/.nalvo/memory/x'));
    await openDialog(create);

    fireEvent.click(screen.getByRole('button', { name: 'Importar 3 agentes' }));
    await act(settle);
    const importing = screen.getByRole('button', { name: 'Importando…' }) as HTMLButtonElement;
    expect(importing.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Cancelar' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(importing);
    fireEvent.mouseDown(document.querySelector('.dialog-backdrop')!);
    expect(screen.getByRole('dialog')).toBeTruthy();

    await act(async () => {
      releaseWrites();
      await settle(200);
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(create).toHaveBeenCalledTimes(1);
    const [name, created, id] = create.mock.calls[0];
    expect(name).toBe('pipeline');
    expect(id).toMatch(/^ws-[0-9a-z]+-[0-9a-f]{8}$/);
    expect((created as { nodes: unknown[] }).nodes).toHaveLength(3);
    expect(fake.callsOf('write_memory').every((call) => call.args?.workspaceId === id)).toBe(true);
    await act(async () => finishCreate());
  });

  it('should log a failed workspace creation and clear the busy flag', async () => {
    const create = vi.fn<CreateWorkspace>(async () => {
      throw 'disco cheio';
    });
    await openDialog(create);
    fireEvent.click(screen.getByRole('button', { name: 'Importar 3 agentes' }));
    await act(() => settle(200));
    expect(errors).toHaveBeenCalledWith('Erro ao importar harness:', 'disco cheio');
    fireEvent.click(screen.getByRole('button', { name: 'Importar harness' }));
    await act(settle);
    expect(screen.getByRole('button', { name: 'Importar 3 agentes' })).toBeTruthy();
  });
});
