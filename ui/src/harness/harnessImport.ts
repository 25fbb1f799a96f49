// The harness import's two actions: read a chosen folder's agent definitions, then turn them into a new workspace.
import { makeNodeId } from '../canvas/nodeIds';
import { buildAgentLaunch } from '../launch/agentLaunch';
import { randomUuid } from '../launch/createTerminal';
import { memoryInstructionFor, writePersonaFiles } from '../launch/personaFiles';
import type { TerminalNodeData } from '../nodes/nodeData';
import { dialog, invoke } from '../shell/shell';
import type { EdgeRecord, NodeRecord } from '../workspace/workspaceDocument';
import { makeWorkspaceId } from '../workspaces/workspaceIndex';
import { analyzeHarness, type HarnessAgentFile, type HarnessAnalysis } from './harnessAgents';
import { facingHandles, HARNESS_NODE_SIZE, layoutHarness } from './harnessLayout';
import { adaptHarnessPersona, harnessName, seedMemoryIndex, seedProjectMemory } from './harnessTexts';

export const HARNESS_FOLDER_TITLE = 'Selecione a pasta da harness';
export const NO_AGENTS_ERROR = 'Nenhum agente (.md) encontrado em .claude/agents/.';

export interface HarnessDialogState {
  /** The folder exactly as the folder dialog gave it. */
  dir: string;
  name: string;
  analysis: HarnessAnalysis;
  /** Present only when the folder cannot be imported. */
  error?: string;
}

export interface HarnessDocument {
  nodes: NodeRecord[];
  edges: EdgeRecord[];
  viewport: { x: number; y: number; zoom: number };
  sidebarExpanded: true;
}

export interface HarnessWorkspace {
  workspaceId: string;
  document: HarnessDocument;
}

export interface HarnessIds {
  workspaceId(): string;
  nodeId(): string;
  uuid(): string;
}

const defaultIds: HarnessIds = { workspaceId: () => makeWorkspaceId(), nodeId: () => makeNodeId('terminal'), uuid: randomUuid };

const emptyAnalysis = (): HarnessAnalysis => ({ agents: [], hubName: null });

function rejectionText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Asks for a folder and reads its definitions; null when the user cancels or the folder dialog fails. */
export async function chooseHarnessFolder(): Promise<HarnessDialogState | null> {
  let dir: string | null;
  try {
    dir = await dialog.openFolder({ title: HARNESS_FOLDER_TITLE });
  } catch (error) {
    console.error('Erro ao abrir seletor de pasta:', error);
    return null;
  }
  if (dir === null || dir === undefined || dir === '') return null;
  const name = harnessName(dir);
  try {
    const files = await invoke<HarnessAgentFile[]>('read_harness_agents', { dir });
    if (!Array.isArray(files) || files.length === 0) return { dir, name, analysis: emptyAnalysis(), error: NO_AGENTS_ERROR };
    return { dir, name, analysis: analyzeHarness(files) };
  } catch (error) {
    return { dir, name, analysis: emptyAnalysis(), error: rejectionText(error) };
  }
}

async function writeSeed(workspaceId: string, nodeId: string, slot: string, content: string, failure: string): Promise<void> {
  try {
    await invoke('write_memory', { workspaceId, nodeId, slot, content });
  } catch (error) {
    console.error(failure, error);
  }
}

/**
 * Seeds every agent's memory and persona files under a new workspace id, one agent after another,
 * and builds the workspace document; failed writes are logged and the import goes on.
 */
export async function buildHarnessWorkspace(state: HarnessDialogState, ids: HarnessIds = defaultIds): Promise<HarnessWorkspace> {
  const { dir, name, analysis } = state;
  const workspaceId = ids.workspaceId();
  const layout = layoutHarness(analysis.agents, analysis.hubName);
  const nodeIds = new Map<string, string>();
  const nodes: NodeRecord[] = [];
  const placed: Array<{ name: string; nodeId: string }> = [];

  for (const agent of analysis.agents) {
    const nodeId = ids.nodeId();
    nodeIds.set(agent.name, nodeId);
    placed.push({ name: agent.name, nodeId });

    const memoryInstruction = await memoryInstructionFor(workspaceId, nodeId);
    await writeSeed(workspaceId, nodeId, 'project', seedProjectMemory(agent, analysis, name, dir), 'Erro write_memory (seed):');
    await writeSeed(workspaceId, nodeId, 'memory', seedMemoryIndex(agent), 'Erro write_memory (index seed):');

    const persona = adaptHarnessPersona(agent, analysis, dir);
    const launch = buildAgentLaunch({ tool: 'claude', model: agent.model, persona, id: nodeId, memoryInstruction });
    await writePersonaFiles(launch.files);

    const data: TerminalNodeData = {
      id: nodeId,
      kind: 'terminal',
      label: agent.name,
      cwd: dir,
      command: launch.command,
      tool: 'claude',
      model: agent.model,
      persona,
      memoryEnabled: true,
      agentSessionId: ids.uuid(),
      icon: agent.name === analysis.hubName ? 'hub' : 'smart_toy',
    };
    const position = layout.positions.get(agent.name) ?? { x: 0, y: 0 };
    nodes.push({ data, position: { x: position.x, y: position.y }, size: { ...HARNESS_NODE_SIZE } });
  }

  const edges: EdgeRecord[] = [];
  const hub = analysis.hubName;
  const hubNodeId = hub !== null ? nodeIds.get(hub) : undefined;
  if (hub !== null && hubNodeId !== undefined) {
    const hubPosition = layout.positions.get(hub)!;
    for (const agent of placed) {
      if (agent.name === hub) continue;
      const handles = facingHandles(hubPosition, layout.positions.get(agent.name)!);
      edges.push({ id: `e-${hubNodeId}-${agent.nodeId}`, source: hubNodeId, target: agent.nodeId, ...handles });
    }
  }

  return { workspaceId, document: { nodes, edges, viewport: layout.viewport, sidebarExpanded: true } };
}
