import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { buildHarnessWorkspace, chooseHarnessFolder, HARNESS_FOLDER_TITLE, NO_AGENTS_ERROR, type HarnessIds } from './harnessImport';
import { analyzeHarness } from './harnessAgents';

const files = [
  { filename: 'coder.md', content: '---\nname: coder\ndescription: Escreve código.\nmodel: sonnet\n---\nCodifique.' },
  { filename: 'planner.md', content: '---\nname: planner\nmodel: opus\n---\nDelegue ao coder e ao tester.' },
  { filename: 'tester.md', content: 'Teste tudo.' },
];

function sequentialIds(): HarnessIds {
  let node = 0;
  let uuid = 0;
  return { workspaceId: () => 'ws-harness-1', nodeId: () => `terminal-${++node}`, uuid: () => `uuid-${++uuid}` };
}

describe('chooseHarnessFolder', () => {
  let fake: FakeShell;
  let errors: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    fake = installFakeShell();
    errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('should stop when the user cancels', async () => {
    const openFolder = vi.spyOn(fake.api.dialog, 'openFolder');
    expect(await chooseHarnessFolder()).toBeNull();
    expect(openFolder).toHaveBeenCalledWith({ title: HARNESS_FOLDER_TITLE });
    expect(fake.callsOf('read_harness_agents')).toEqual([]);
  });

  it('should log a failing folder dialog and stop', async () => {
    vi.spyOn(fake.api.dialog, 'openFolder').mockRejectedValue('sem janela');
    expect(await chooseHarnessFolder()).toBeNull();
    expect(errors).toHaveBeenCalledWith('Erro ao abrir seletor de pasta:', 'sem janela');
  });

  it.each([
    ['definitions', () => files, { name: 'pipeline', error: undefined, agents: 3, hub: 'planner' }],
    ['an empty list', () => [], { name: 'pipeline', error: NO_AGENTS_ERROR, agents: 0, hub: null }],
    [
      'a rejection',
      () => {
        throw 'Nao encontrei .claude/agents/ em /home/ana/pipeline/';
      },
      { name: 'pipeline', error: 'Nao encontrei .claude/agents/ em /home/ana/pipeline/', agents: 0, hub: null },
    ],
  ])('should open the dialog for %s', async (_name, answer, expected) => {
    fake.folderChoice = '/home/ana/pipeline/';
    fake.override('read_harness_agents', answer);
    const state = await chooseHarnessFolder();
    expect(fake.callsOf('read_harness_agents')[0].args).toEqual({ dir: '/home/ana/pipeline/' });
    expect(state?.dir).toBe('/home/ana/pipeline/');
    expect({ name: state?.name, error: state?.error, agents: state?.analysis.agents.length, hub: state?.analysis.hubName }).toEqual(expected);
  });
});

describe('buildHarnessWorkspace', () => {
  let fake: FakeShell;
  let errors: ReturnType<typeof vi.spyOn>;
  const state = { dir: '/home/ana/pipeline', name: 'pipeline', analysis: analyzeHarness(files) };
  beforeEach(() => {
    fake = installFakeShell();
    errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('should seed memory and personas agent by agent under the new ids', async () => {
    await buildHarnessWorkspace(state, sequentialIds());
    const sequence = fake.calls.map((call) => `${call.name}:${call.args?.nodeId ?? call.args?.relPath}${call.args?.slot ? `/${call.args.slot}` : ''}`);
    expect(sequence).toEqual([
      'memory_dir_path:terminal-1',
      'write_memory:terminal-1/project',
      'write_memory:terminal-1/memory',
      'write_agent_file:personas/terminal-1.md',
      'memory_dir_path:terminal-2',
      'write_memory:terminal-2/project',
      'write_memory:terminal-2/memory',
      'write_agent_file:personas/terminal-2.md',
      'memory_dir_path:terminal-3',
      'write_memory:terminal-3/project',
      'write_memory:terminal-3/memory',
      'write_agent_file:personas/terminal-3.md',
    ]);
    expect(fake.callsOf('write_memory').every((call) => call.args?.workspaceId === 'ws-harness-1')).toBe(true);
    const persona = fake.files.get('personas/terminal-2.md')!;
    expect(persona.startsWith('# Contexto Nalvo (adaptacao automatica desta harness)\n')).toBe(true);
    expect(persona).toContain('Delegue ao coder e ao tester.\n\n## Sua memoria persistente\n');
    expect(persona).toContain('/home/user/.nalvo/memory/ws-harness-1/terminal-2/MEMORY.md');
  });

  it('should build terminal nodes with the adapted persona, the hub icon and hub edges', async () => {
    const { workspaceId, document } = await buildHarnessWorkspace(state, sequentialIds());
    expect(workspaceId).toBe('ws-harness-1');
    const hub = document.nodes[1];
    expect(Object.keys(hub.data)).toEqual(['id', 'kind', 'label', 'cwd', 'command', 'tool', 'model', 'persona', 'memoryEnabled', 'agentSessionId', 'icon']);
    expect(hub.data).toMatchObject({
      id: 'terminal-2',
      kind: 'terminal',
      label: 'planner',
      cwd: '/home/ana/pipeline',
      command: 'claude --model claude-opus-4-8 --append-system-prompt-file "$HOME/.nalvo/personas/terminal-2.md" --system-prompt-snapshot off',
      tool: 'claude',
      model: 'claude-opus-4-8',
      memoryEnabled: true,
      agentSessionId: 'uuid-2',
      icon: 'hub',
    });
    expect(hub.data.persona).toMatch(/^# Contexto Nalvo[\s\S]*---\nDelegue ao coder e ao tester\.$/);
    expect(document.nodes.map((node) => [node.data.icon, node.data.model, node.size])).toEqual([
      ['smart_toy', 'claude-sonnet-4-6', { width: 480, height: 320 }],
      ['hub', 'claude-opus-4-8', { width: 480, height: 320 }],
      ['smart_toy', null, { width: 480, height: 320 }],
    ]);
    expect(hub.position).toEqual({ x: 900, y: 620 });
    expect(document.edges).toEqual([
      { id: 'e-terminal-2-terminal-1', source: 'terminal-2', target: 'terminal-1', sourceHandle: 'top', targetHandle: 'bottom' },
      { id: 'e-terminal-2-terminal-3', source: 'terminal-2', target: 'terminal-3', sourceHandle: 'bottom', targetHandle: 'top' },
    ]);
    expect(document.sidebarExpanded).toBe(true);
    expect(document.viewport.zoom).toBeCloseTo(800 / 1520, 9);
  });

  it('should import without edges when there is no hub', async () => {
    const flat = { ...state, analysis: { ...state.analysis, hubName: null } };
    const { document } = await buildHarnessWorkspace(flat, sequentialIds());
    expect(document.edges).toEqual([]);
    expect(document.nodes.map((node) => node.position)).toEqual([
      { x: 80, y: 60 },
      { x: 660, y: 60 },
      { x: 1240, y: 60 },
    ]);
  });

  it('should log each failed write and still build every agent', async () => {
    fake.override('memory_dir_path', () => {
      throw 'sem home';
    });
    fake.override('write_memory', (args) => {
      throw `falhou ${args.slot}`;
    });
    fake.override('write_agent_file', () => {
      throw 'somente leitura';
    });
    const { document } = await buildHarnessWorkspace(state, sequentialIds());
    expect(document.nodes).toHaveLength(3);
    expect(errors).toHaveBeenCalledWith('Erro memory_dir_path:', 'sem home');
    expect(errors).toHaveBeenCalledWith('Erro write_memory (seed):', 'falhou project');
    expect(errors).toHaveBeenCalledWith('Erro write_memory (index seed):', 'falhou memory');
    expect(errors).toHaveBeenCalledWith('Erro write_agent_file:', 'somente leitura');
    // Without a memory folder the persona is written without the memory instruction.
    expect(fake.callsOf('write_agent_file')[0].args?.content).not.toContain('## Sua memoria persistente');
  });
});
