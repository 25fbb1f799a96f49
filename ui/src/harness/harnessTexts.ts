// The texts an imported agent starts with: its adapted persona, its seeded memory, and the harness name.
import { otherAgentNames, type HarnessAgent, type HarnessAnalysis } from './harnessAgents';

/** The last folder of the chosen path; "Harness" when nothing is left. */
export function harnessName(dir: string): string {
  const parts = dir.replace(/[/\\]+$/, '').split(/[/\\]/);
  const last = parts[parts.length - 1];
  return last === '' ? 'Harness' : last;
}

/** The description up to the first white space after ".", "!" or "?"; the whole of it without one. */
export function firstSentence(description: string): string {
  const end = /[.!?]\s/.exec(description);
  return end ? description.slice(0, end.index + 1) : description;
}

const tick = '`';

/** A header that points the agent at its colleagues' terminals, followed by the definition's own body. */
export function adaptHarnessPersona(agent: HarnessAgent, analysis: HarnessAnalysis, dir: string): string {
  const hub = analysis.hubName;
  const lines: Array<string | null> = [
    '# Contexto Nalvo (adaptacao automatica desta harness)',
    '',
    'Voce roda como um TERMINAL no Nalvo — um canvas que orquestra agentes. Os',
    'demais agentes desta harness sao TERMINAIS CONECTADOS no canvas, cada um',
    `com sessao propria e viva: ${otherAgentNames(agent, analysis)}.`,
    '',
    '- Para delegar a um desses agentes: `nalvo send <nome> "<instrucao completa e auto-contida>"`.',
    '  NUNCA use a Task tool para esses nomes — a Task criaria um subagente',
    '  isolado e o terminal real, que esta rodando no canvas, nunca receberia.',
    '- Ao receber `[nalvo] Request from "X"`: faca o que foi pedido e responda com `nalvo reply "..."`.',
    '- `nalvo list` mostra a quem voce esta conectado agora.',
    hub !== null && agent.name !== hub ? `- O orquestrador desta pipeline e o terminal ${tick}${hub}${tick} — em duvida, reporte a ele.` : null,
    hub !== null && agent.name === hub ? '- Voce e o orquestrador desta pipeline: delegue aos especialistas via nalvo e consolide as respostas.' : null,
    `- Os arquivos da harness estao em ${tick}${dir}${tick} (seu diretorio de trabalho): CLAUDE.md, discover/, observations/ etc. continuam validos — leia-os com suas ferramentas de arquivo.`,
    '',
    'As instrucoes originais do seu papel na harness seguem abaixo.',
    '',
    '---',
    '',
  ];
  return lines.filter((line): line is string => line !== null).join('\n') + agent.body;
}

function endedLines(lines: Array<string | null>): string {
  return lines
    .filter((line): line is string => line !== null)
    .map((line) => `${line}\n`)
    .join('');
}

/** The agent's first `project.md`: where the harness came from, its role, its hub and its colleagues. */
export function seedProjectMemory(agent: HarnessAgent, analysis: HarnessAnalysis, name: string, dir: string): string {
  const hub = analysis.hubName;
  const sentence = firstSentence(agent.description);
  let hubLine: string | null = null;
  if (hub !== null) {
    hubLine =
      agent.name === hub
        ? '- Meu papel na pipeline: ORQUESTRADOR (hub) — os especialistas reportam a mim.'
        : `- Orquestrador da pipeline: ${hub} (terminal conectado a mim).`;
  }
  return endedLines([
    `# Harness ${name}`,
    '',
    `- Importada para o Nalvo a partir de: ${dir}`,
    `- Meu papel: ${agent.name}${sentence !== '' ? ` — ${sentence}` : ''}`,
    hubLine,
    `- Colegas no canvas (alcancaveis via ${tick}nalvo send${tick}): ${otherAgentNames(agent, analysis)}`,
    '',
    '> Memoria viva: atualize este arquivo conforme aprender sobre o projeto.',
  ]);
}

/** The agent's first `MEMORY.md`: the index of its memory files. */
export function seedMemoryIndex(agent: HarnessAgent): string {
  return endedLines([
    `# Memoria — ${agent.name}`,
    '',
    'Indice da minha memoria persistente. Abra cada arquivo conforme a necessidade:',
    '- project.md — contexto desta harness (meu papel, colegas, hub, pasta de origem). LEIA no inicio desta primeira sessao.',
    '- feedback.md — correcoes e aprendizados que recebi.',
    '- user.md — preferencias do usuario.',
  ]);
}
