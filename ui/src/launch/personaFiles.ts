// Writing an agent's persona files, and rebuilding them when its memory switch changes.
import { terminalTool, type NodeData, type TerminalNodeData } from '../nodes/nodeData';
import { invoke } from '../shell/shell';
import { buildAgentLaunch, type PersonaFile } from './agentLaunch';
import { buildMemoryInstruction } from './memoryInstruction';

/** The memory instruction for a terminal, or null when its folder cannot be had. */
export async function memoryInstructionFor(workspaceId: string | null, nodeId: string): Promise<string | null> {
  if (workspaceId === null) return null;
  try {
    const folder = await invoke<string>('memory_dir_path', { workspaceId, nodeId });
    return buildMemoryInstruction(folder);
  } catch (error) {
    console.error('Erro memory_dir_path:', error);
    return null;
  }
}

/** Writes the files one after another; a failure is logged and the next file is still written. */
export async function writePersonaFiles(files: PersonaFile[]): Promise<void> {
  for (const file of files) {
    try {
      await invoke('write_agent_file', { relPath: file.relPath, content: file.content });
    } catch (error) {
      console.error('Erro write_agent_file:', error);
    }
  }
}

/** Rebuilds an agent terminal's persona files with or without the memory instruction; the command stays. */
export async function rewritePersonaFiles(node: NodeData | undefined, workspaceId: string | null, enabled: boolean): Promise<void> {
  if (!node || node.kind !== 'terminal') return;
  const tool = terminalTool(node);
  if (tool === 'shell') return;
  const terminal = node as TerminalNodeData;
  const memoryInstruction = enabled ? await memoryInstructionFor(workspaceId, terminal.id) : null;
  const launch = buildAgentLaunch({
    tool,
    model: terminal.model ?? null,
    persona: terminal.persona ?? null,
    id: terminal.id,
    memoryInstruction,
  });
  await writePersonaFiles(launch.files);
}
