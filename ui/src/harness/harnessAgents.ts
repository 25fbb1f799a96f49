// Harness agents read from `.claude/agents` definitions, and the detection of the group's orchestrator.
import { parseFrontMatter } from './frontMatter';

/** One definition file as the back end reads it. */
export interface HarnessAgentFile {
  filename: string;
  content: string;
}

export interface HarnessAgent {
  name: string;
  description: string;
  model: string | null;
  tools: string[];
  body: string;
}

export interface HarnessAnalysis {
  agents: HarnessAgent[];
  hubName: string | null;
}

const MODEL_ALIASES: Record<string, string> = {
  opus: 'claude-opus-4-8',
  sonnet: 'claude-sonnet-4-6',
  haiku: 'claude-haiku-4-5-20251001',
};

/** The short model names of agent definitions become full model ids; other values stay as written. */
export function resolveModelAlias(value: string | null | undefined): string | null {
  if (value === null || value === undefined) return null;
  const trimmed = value.trim();
  if (trimmed === '') return null;
  const alias = trimmed.toLowerCase();
  return Object.prototype.hasOwnProperty.call(MODEL_ALIASES, alias) ? MODEL_ALIASES[alias] : trimmed;
}

function isAgentFile(value: unknown): value is HarnessAgentFile {
  if (value === null || typeof value !== 'object') return false;
  const file = value as Record<string, unknown>;
  return typeof file.filename === 'string' && typeof file.content === 'string';
}

/** One agent per definition file, in the order given. */
export function parseHarnessAgents(files: HarnessAgentFile[]): HarnessAgent[] {
  return files.filter(isAgentFile).map((file) => {
    const { keys, body } = parseFrontMatter(file.content);
    const declared = keys.get('name');
    const name = (declared !== undefined && declared !== '' ? declared : file.filename.replace(/\.md$/i, '')).trim();
    const tools = (keys.get('tools') ?? '')
      .split(',')
      .map((tool) => tool.trim())
      .filter((tool) => tool !== '');
    return { name, description: keys.get('description') ?? '', model: resolveModelAlias(keys.get('model')), tools, body };
  });
}

/**
 * The agent whose body and description name the most other agents, when it names at least
 * half of them (rounded up); the first such agent wins a tie.
 */
export function detectHarnessHub(agents: HarnessAgent[]): string | null {
  if (agents.length < 2) return null;
  let best: HarnessAgent | null = null;
  let bestCount = 0;
  for (const agent of agents) {
    const text = `${agent.body}\n${agent.description}`.toLowerCase();
    const count = agents.filter((other) => other.name !== agent.name && text.includes(other.name.toLowerCase())).length;
    if (best === null || count > bestCount) {
      best = agent;
      bestCount = count;
    }
  }
  const threshold = Math.ceil((agents.length - 1) / 2);
  return best !== null && bestCount > 0 && bestCount >= threshold ? best.name : null;
}

export function analyzeHarness(files: HarnessAgentFile[]): HarnessAnalysis {
  const agents = parseHarnessAgents(files);
  return { agents, hubName: detectHarnessHub(agents) };
}

/** The names of every other agent, in list order, joined by ", ". */
export function otherAgentNames(agent: HarnessAgent, analysis: HarnessAnalysis): string {
  return analysis.agents
    .filter((other) => other.name !== agent.name)
    .map((other) => other.name)
    .join(', ');
}
