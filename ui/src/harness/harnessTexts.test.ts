import { describe, expect, it } from 'vitest';
import type { HarnessAgent, HarnessAnalysis } from './harnessAgents';
import { adaptHarnessPersona, firstSentence, harnessName, seedMemoryIndex, seedProjectMemory } from './harnessTexts';

const agent = (name: string, description = '', body = ''): HarnessAgent => ({ name, description, model: null, tools: [], body });
const planner = agent('planner', 'Coordena a equipe. Revisa tudo.', 'Planeje com coder e tester.');
const coder = agent('coder', 'Escreve código', 'Codifique.');
const tester = agent('tester');
const withHub: HarnessAnalysis = { agents: [coder, planner, tester], hubName: 'planner' };
const withoutHub: HarnessAnalysis = { agents: [coder, planner, tester], hubName: null };

describe('harnessName', () => {
  it.each([
    ['/home/ana/projetos/pipeline', 'pipeline'],
    ['/home/ana/projetos/pipeline/', 'pipeline'],
    ['C:\\Users\\ana\\harness\\\\', 'harness'],
    ['relativa', 'relativa'],
    ['///', 'Harness'],
    ['', 'Harness'],
  ])('%s should be named %s', (dir, name) => {
    expect(harnessName(dir)).toBe(name);
  });
});

describe('firstSentence', () => {
  it.each([
    ['Coordena a equipe. Revisa tudo.', 'Coordena a equipe.'],
    ['Pergunta? Sim.', 'Pergunta?'],
    ['Versão 1.2 estável', 'Versão 1.2 estável'],
    ['Uma só frase.', 'Uma só frase.'],
    ['Pronto!\nDepois', 'Pronto!'],
  ])('%j should give %j', (description, sentence) => {
    expect(firstSentence(description)).toBe(sentence);
  });
});

describe('adaptHarnessPersona', () => {
  const header = (hubLine: string | null, dir: string) =>
    [
      '# Contexto Nalvo (adaptacao automatica desta harness)',
      '',
      'Voce roda como um TERMINAL no Nalvo — um canvas que orquestra agentes. Os',
      'demais agentes desta harness sao TERMINAIS CONECTADOS no canvas, cada um',
      'com sessao propria e viva: coder, tester.',
      '',
      '- Para delegar a um desses agentes: `nalvo send <nome> "<instrucao completa e auto-contida>"`.',
      '  NUNCA use a Task tool para esses nomes — a Task criaria um subagente',
      '  isolado e o terminal real, que esta rodando no canvas, nunca receberia.',
      '- Ao receber `[nalvo] Request from "X"`: faca o que foi pedido e responda com `nalvo reply "..."`.',
      '- `nalvo list` mostra a quem voce esta conectado agora.',
      ...(hubLine === null ? [] : [hubLine]),
      `- Os arquivos da harness estao em \`${dir}\` (seu diretorio de trabalho): CLAUDE.md, discover/, observations/ etc. continuam validos — leia-os com suas ferramentas de arquivo.`,
      '',
      'As instrucoes originais do seu papel na harness seguem abaixo.',
      '',
      '---',
      '',
    ].join('\n');

  it('should tell the hub it orchestrates and end the header with "---" and one line feed', () => {
    expect(adaptHarnessPersona(planner, withHub, '/p/h')).toBe(
      header('- Voce e o orquestrador desta pipeline: delegue aos especialistas via nalvo e consolide as respostas.', '/p/h') +
        'Planeje com coder e tester.',
    );
  });

  it('should point the others at the hub, and leave both hub lines out without one', () => {
    expect(adaptHarnessPersona(coder, withHub, '/p/h')).toContain(
      '\n- O orquestrador desta pipeline e o terminal `planner` — em duvida, reporte a ele.\n',
    );
    expect(adaptHarnessPersona(coder, withHub, '/p/h')).toContain('viva: planner, tester.');
    expect(adaptHarnessPersona(planner, withoutHub, '/p/h')).toBe(header(null, '/p/h') + 'Planeje com coder e tester.');
  });
});

describe('seedProjectMemory', () => {
  it('should seed the hub\'s project file with the first sentence of its role', () => {
    expect(seedProjectMemory(planner, withHub, 'pipeline', '/p/pipeline')).toBe(
      [
        '# Harness pipeline',
        '',
        '- Importada para o Nalvo a partir de: /p/pipeline',
        '- Meu papel: planner — Coordena a equipe.',
        '- Meu papel na pipeline: ORQUESTRADOR (hub) — os especialistas reportam a mim.',
        '- Colegas no canvas (alcancaveis via `nalvo send`): coder, tester',
        '',
        '> Memoria viva: atualize este arquivo conforme aprender sobre o projeto.',
        '',
      ].join('\n'),
    );
  });

  it.each([
    ['a specialist under a hub', coder, withHub, '- Meu papel: coder — Escreve código\n- Orquestrador da pipeline: planner (terminal conectado a mim).\n'],
    ['an agent without description or hub', tester, withoutHub, '- Meu papel: tester\n- Colegas no canvas'],
  ])('should write the role lines of %s', (_name, who, analysis, expected) => {
    expect(seedProjectMemory(who, analysis, 'h', '/h')).toContain(expected);
  });
});

describe('seedMemoryIndex', () => {
  it('should index the memory files under the agent\'s name', () => {
    expect(seedMemoryIndex(coder)).toBe(
      '# Memoria — coder\n\nIndice da minha memoria persistente. Abra cada arquivo conforme a necessidade:\n' +
        '- project.md — contexto desta harness (meu papel, colegas, hub, pasta de origem). LEIA no inicio desta primeira sessao.\n' +
        '- feedback.md — correcoes e aprendizados que recebi.\n- user.md — preferencias do usuario.\n',
    );
  });
});
