import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { builtinProfiles } from '../profiles/builtinProfiles';
import { applyProfile } from '../profiles/applyProfile';
import { EFFICIENCY_BLOCK } from './agentLaunch';
import { createTerminal, randomUuid, singleFlight, type CreateTerminalContext } from './createTerminal';
import { buildMemoryInstruction } from './memoryInstruction';
import { rewritePersonaFiles } from './personaFiles';
import { openedFields } from './terminalDialogFields';

const node = (id: string, kind: string, label: string) => ({ id, data: { kind, label } });
const context = (nodes: CreateTerminalContext['nodes'] = []): CreateTerminalContext => ({
  workspaceId: 'ws-1',
  nodes,
  makeId: () => 'terminal-x-0001',
  makeUuid: () => 'uuid-1',
});
const memory = buildMemoryInstruction('/home/user/.nalvo/memory/ws-1/terminal-x-0001');
const profile = (id: string) => builtinProfiles().find((entry) => entry.id === id)!;

describe('createTerminal', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it('should make a plain shell terminal named term-2 between term-1 and term-3, writing no file', async () => {
    const data = await createTerminal(openedFields(null), context([node('a', 'terminal', 'term-1'), node('b', 'note', 'term-3')]));
    expect(data).toEqual({
      id: 'terminal-x-0001',
      kind: 'terminal',
      label: 'term-2',
      cwd: null,
      command: null,
      tool: 'shell',
      model: null,
      persona: null,
      icon: null,
      memoryEnabled: true,
      agentSessionId: null,
    });
    expect(Object.keys(data!)).toEqual(['id', 'kind', 'label', 'cwd', 'command', 'tool', 'model', 'persona', 'icon', 'memoryEnabled', 'agentSessionId']);
    expect(shell.callsOf('write_agent_file')).toEqual([]);
  });

  it('should keep a typed initial command for the shell and store the folder without quotes', async () => {
    const data = await createTerminal({ ...openedFields(null), initialCommand: ' claude ', cwd: ' "~/repo" ' }, context());
    expect(data).toMatchObject({ command: 'claude', cwd: '~/repo', tool: 'shell', agentSessionId: null });
    expect(shell.callsOf('write_agent_file')).toEqual([]);
  });

  it('should refuse a taken name', async () => {
    expect(await createTerminal({ ...openedFields(null), name: ' DEV ' }, context([node('a', 'note', 'dev')]))).toBeNull();
    expect(shell.calls).toEqual([]);
  });

  it('should create the role QA with its persona file written before the node exists', async () => {
    const fields = applyProfile(openedFields(null), profile('builtin-role-qa'));
    const data = await createTerminal(fields, context());
    expect(data).toMatchObject({
      label: 'QA',
      tool: 'claude',
      model: 'claude-haiku-4-5-20251001',
      icon: 'bug_report',
      persona: profile('builtin-role-qa').template.persona,
      agentSessionId: 'uuid-1',
      command: 'claude --model claude-haiku-4-5-20251001 --append-system-prompt-file "$HOME/.nalvo/personas/terminal-x-0001.md" --system-prompt-snapshot off',
    });
    expect(shell.callsOf('memory_dir_path')[0].args).toEqual({ workspaceId: 'ws-1', nodeId: 'terminal-x-0001' });
    expect(shell.files.get('personas/terminal-x-0001.md')).toBe(`${fields.persona}\n\n${memory}\n\n${EFFICIENCY_BLOCK}`);
  });

  it('should create Claude Code with only the persona-file argument, holding memory and efficiency', async () => {
    const data = await createTerminal(applyProfile(openedFields(null), profile('builtin-claude-code')), context());
    expect(data!.command).toBe('claude --append-system-prompt-file "$HOME/.nalvo/personas/terminal-x-0001.md" --system-prompt-snapshot off');
    expect(shell.files.get('personas/terminal-x-0001.md')).toBe(`${memory}\n\n${EFFICIENCY_BLOCK}`);
  });

  it('should store a model that is not listed but leave it out of the command', async () => {
    const data = await createTerminal({ ...openedFields(null), tool: 'codex', model: 'gpt-9' }, context());
    expect(data).toMatchObject({ model: 'gpt-9', command: 'export CODEX_HOME="$HOME/.nalvo/codex-homes/terminal-x-0001"; codex --disable daemon_auto_start -c allow_login_shell=false', agentSessionId: null });
  });

  it('should write the persona without the memory instruction when the memory folder fails', async () => {
    shell.override('memory_dir_path', () => {
      throw 'id inválido';
    });
    await createTerminal({ ...openedFields(null), tool: 'claude' }, context());
    expect(shell.files.get('personas/terminal-x-0001.md')).toBe(EFFICIENCY_BLOCK);
    expect(console.error).toHaveBeenCalledWith('Erro memory_dir_path:', 'id inválido');
  });

  it('should still create the node when the persona file cannot be written', async () => {
    shell.override('write_agent_file', () => {
      throw 'disco cheio';
    });
    const data = await createTerminal({ ...openedFields(null), tool: 'gemini' }, context());
    expect(data!.command).toBe('export GEMINI_SYSTEM_MD="$HOME/.nalvo/personas/terminal-x-0001.md"; gemini');
    expect(console.error).toHaveBeenCalledWith('Erro write_agent_file:', 'disco cheio');
  });
});

describe('singleFlight', () => {
  it('should let a second press through only after the first run finished', async () => {
    let finish: () => void = () => undefined;
    let runs = 0;
    const run = singleFlight(() => {
      runs += 1;
      return new Promise<void>((resolve) => (finish = resolve));
    });
    const first = run();
    void run();
    expect(runs).toBe(1);
    finish();
    await first;
    void run();
    expect(runs).toBe(2);
  });
});

describe('randomUuid', () => {
  it('should make version-4 UUIDs', () => {
    expect(randomUuid()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe('rewritePersonaFiles', () => {
  let shell: FakeShell;
  const agent = {
    id: 'terminal-x-0001',
    kind: 'terminal' as const,
    label: 'Dev',
    cwd: null,
    command: 'claude --append-system-prompt-file "$HOME/.nalvo/personas/terminal-x-0001.md" --system-prompt-snapshot off',
    tool: 'claude' as const,
    model: null,
    persona: 'Persona.',
    icon: null,
    memoryEnabled: false,
    agentSessionId: 'u',
  };
  beforeEach(() => {
    shell = installFakeShell();
  });

  it('should drop the memory instruction when switched off and bring it back when switched on', async () => {
    await rewritePersonaFiles(agent, 'ws-1', false);
    expect(shell.files.get('personas/terminal-x-0001.md')).toBe(`Persona.\n\n${EFFICIENCY_BLOCK}`);
    expect(shell.callsOf('memory_dir_path')).toEqual([]);
    await rewritePersonaFiles(agent, 'ws-1', true);
    expect(shell.files.get('personas/terminal-x-0001.md')).toBe(`Persona.\n\n${memory}\n\n${EFFICIENCY_BLOCK}`);
  });

  it.each([
    ['a shell terminal', { ...agent, tool: 'shell' as const }],
    ['a terminal without tool', { ...agent, tool: undefined }],
    ['a note', { id: 'n', kind: 'note' as const, label: 'n', content: '' }],
    ['a missing node', undefined],
  ])('should write nothing for %s', async (_name, data) => {
    await rewritePersonaFiles(data, 'ws-1', true);
    await settle();
    expect(shell.calls).toEqual([]);
  });
});
