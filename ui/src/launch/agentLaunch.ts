// Turns a tool, model, persona and memory instruction into the shell command line and the persona files to write.
import { findAgentTool } from './agentTools';

export interface PersonaFile {
  relPath: string;
  content: string;
}

export interface AgentLaunch {
  /** The shell command line; null for the plain shell or an unknown tool. */
  command: string | null;
  files: PersonaFile[];
}

export interface AgentLaunchInput {
  tool: string;
  model: string | null;
  persona: string | null;
  id: string;
  memoryInstruction: string | null;
}

export const EFFICIENCY_BLOCK = [
  '## Eficiencia',
  'Trabalhe de forma enxuta para nao desperdicar contexto:',
  '- Seja direto e conciso; nao repita no output o que ja esta em arquivos ou ja foi dito.',
  '- Nao releia arquivos que voce ja leu nesta sessao, a menos que tenham mudado.',
  '- Leia apenas o que a tarefa exige — prefira uma busca pontual a uma varredura ampla.',
  '- Ao delegar a outro agente (nalvo send), envie so o contexto necessario, nao um despejo.',
].join('\n');

export const GEMINI_PREAMBLE =
  'Voce e um agente de desenvolvimento rodando num terminal, capaz de ler e editar arquivos, executar comandos de shell e usar as ferramentas disponiveis. Siga as instrucoes de papel abaixo.';

export const CLAUDE_FRESH_PROMPT = '--system-prompt-snapshot off';
export const CODEX_NO_BACKGROUND_SERVER = '--disable daemon_auto_start';
export const CODEX_INHERITED_SHELL = '-c allow_login_shell=false';

/** A place under the data folder, written so the user's shell expands the home folder itself. */
function homePath(relative: string): string {
  return `"$HOME/.nalvo/${relative}"`;
}

/** Persona, memory instruction and efficiency block, each when not blank, an empty line apart. */
export function personaText(persona: string | null, memoryInstruction: string | null): string {
  return [persona ?? '', memoryInstruction ?? '', EFFICIENCY_BLOCK]
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .join('\n\n');
}

export function buildAgentLaunch({ tool, model, persona, id, memoryInstruction }: AgentLaunchInput): AgentLaunch {
  const entry = findAgentTool(tool);
  if (!entry || entry.bin === null) return { command: null, files: [] };

  // Only a listed model reaches the command line; anything else stays in the node's data only.
  const trimmedModel = model?.trim() ?? '';
  const listedModel = entry.models.some((candidate) => candidate.id === trimmedModel) ? trimmedModel : null;
  const args: string[] = listedModel ? [`--model ${listedModel}`] : [];
  const prefixes: string[] = [];
  const files: PersonaFile[] = [];

  const text = personaText(persona, memoryInstruction);
  if (entry.supportsPersona && text !== '') {
    if (entry.tool === 'claude') {
      files.push({ relPath: `personas/${id}.md`, content: text });
      args.push(`--append-system-prompt-file ${homePath(`personas/${id}.md`)}`);
      // claude otherwise keeps the prompt it recorded with the conversation, so a resumed one would
      // never see the persona file rewritten since (memory switched off or on).
      args.push(CLAUDE_FRESH_PROMPT);
    } else if (entry.tool === 'gemini') {
      files.push({ relPath: `personas/${id}.md`, content: `${GEMINI_PREAMBLE}\n\n${text}` });
      prefixes.push(`export GEMINI_SYSTEM_MD=${homePath(`personas/${id}.md`)}`);
    } else if (entry.tool === 'codex') {
      files.push({ relPath: `codex-homes/${id}/AGENTS.md`, content: text });
      prefixes.push(`export CODEX_HOME=${homePath(`codex-homes/${id}`)}`);
      // codex would otherwise start a background server per home that outlives the terminal, and
      // run its commands in login shells, whose profile drops the companion from PATH.
      args.push(CODEX_NO_BACKGROUND_SERVER, CODEX_INHERITED_SHELL);
    }
  }

  const base = args.length > 0 ? `${entry.bin} ${args.join(' ')}` : entry.bin;
  return { command: prefixes.length > 0 ? `${prefixes.join('; ')}; ${base}` : base, files };
}
