// The agent tools a terminal can run, with their models; the order is the order of every tool choice.
import type { AgentToolId } from '../nodes/nodeData';

export interface AgentModel {
  id: string;
  label: string;
}

export interface AgentTool {
  tool: AgentToolId;
  label: string;
  /** The command that starts the tool in the shell; null for the plain shell. */
  bin: string | null;
  supportsPersona: boolean;
  models: AgentModel[];
}

export const AGENT_TOOLS: AgentTool[] = [
  { tool: 'shell', label: 'Shell', bin: null, supportsPersona: false, models: [] },
  {
    tool: 'claude',
    label: 'Claude Code',
    bin: 'claude',
    supportsPersona: true,
    models: [
      { id: 'claude-opus-4-8', label: 'Opus 4.8' },
      { id: 'claude-opus-4-7', label: 'Opus 4.7' },
      { id: 'claude-sonnet-4-6', label: 'Sonnet 4.6' },
      { id: 'claude-haiku-4-5-20251001', label: 'Haiku 4.5' },
    ],
  },
  {
    tool: 'codex',
    label: 'Codex',
    bin: 'codex',
    supportsPersona: true,
    models: [
      { id: 'gpt-5.5', label: 'GPT-5.5' },
      { id: 'gpt-5.4', label: 'GPT-5.4' },
      { id: 'gpt-5.4-mini', label: 'GPT-5.4 mini' },
      { id: 'gpt-5.3-codex-spark', label: 'GPT-5.3 Codex Spark' },
    ],
  },
  {
    tool: 'gemini',
    label: 'Gemini',
    bin: 'gemini',
    supportsPersona: true,
    models: [
      { id: 'gemini-3-pro-preview', label: 'Gemini 3 Pro' },
      { id: 'gemini-3-flash-preview', label: 'Gemini 3 Flash' },
      { id: 'gemini-3.5-flash', label: 'Gemini 3.5 Flash' },
    ],
  },
];

export function findAgentTool(tool: string | null | undefined): AgentTool | undefined {
  return AGENT_TOOLS.find((entry) => entry.tool === tool);
}
