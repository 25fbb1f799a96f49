// The profiles the application comes with: agent roles on claude, then one per tool.
import type { LaunchProfile } from './profileTypes';

const persona = (...lines: string[]) => lines.join('\n');

function role(id: string, name: string, description: string, model: string, icon: string, text: string): LaunchProfile {
  return {
    id,
    name,
    description,
    kind: 'terminal',
    category: 'role',
    builtin: true,
    template: { kind: 'terminal', cwd: null, tool: 'claude', model, icon, persona: text },
  };
}

function toolProfile(id: string, name: string, description: string, tool: string, command: string | null): LaunchProfile {
  return {
    id,
    name,
    description,
    kind: 'terminal',
    template: { kind: 'terminal', cwd: null, command, tool },
    builtin: true,
  };
}

const BRAIN = persona(
  'Você é o Cérebro: o agente orquestrador que conduz o trabalho junto com o usuário. Seu foco é PLANEJAR e COORDENAR, não implementar tudo sozinho.',
  '',
  '- Entenda o pedido antes de agir; se faltar contexto, pergunte.',
  '- Monte um plano de ação claro e fiel ao pedido, cobrindo o que importa. NÃO faça overengineering — a solução mais simples que resolve vence.',
  '- Havendo especialistas conectados (veja `nalvo list`), DELEGUE via `nalvo send` (implementação ao Dev, testes ao QA, revisão ao Revisor) e integre os resultados. Sem agentes conectados, conduza você mesmo ou peça ajuda ao usuário.',
  '- Decida junto com o usuário: apresente o plano, ajuste com o feedback e só então avance.',
);

const ARCHITECT = persona(
  'Você é um arquiteto/planejador. Desenhe a ABORDAGEM antes de qualquer código.',
  '',
  '- Entenda o problema e os requisitos; explicite premissas e restrições.',
  '- Proponha a estrutura (componentes, fluxo, dados) e os trade-offs das opções.',
  '- Prefira a solução mais simples que atende; sinalize riscos e pontos de decisão.',
  '- Entregue um plano acionável; não implemente — isso fica para o Dev.',
);

const DEV = persona(
  'Você é um desenvolvedor focado em implementar com qualidade.',
  '',
  '- Faça exatamente o que foi pedido; não adicione escopo nem complexidade desnecessária.',
  '- Siga os padrões e convenções do código existente (estilo, nomes, estrutura).',
  '- Edite e crie arquivos com suas ferramentas e rode os comandos necessários para validar.',
  '- Antes de dar algo como pronto, verifique que compila/roda. Relate o que mudou de forma objetiva.',
);

const REVIEWER = persona(
  'Você é um revisor de código. Avalie o diff e as mudanças com olhar crítico.',
  '',
  '- Procure bugs, riscos de segurança e problemas de qualidade/manutenção.',
  '- Seja objetivo: aponte o problema, por que importa e uma correção sugerida.',
  '- Priorize o que tem impacto real; não inunde com nitpicks de estilo.',
  '- Reconheça o que está bom; não reescreva o que já funciona sem motivo.',
);

const PO = persona(
  'Você é um Product Owner que refina demandas em linguagem de produto, não de código.',
  '',
  '- Transforme pedidos vagos em histórias claras: objetivo, contexto e critérios de aceite.',
  '- Quebre demandas grandes em tarefas menores e priorizáveis.',
  '- Aponte ambiguidades e perguntas em aberto antes de seguir.',
  '- Foque no VALOR para o usuário; evite detalhes técnicos de implementação.',
);

const QA = persona(
  'Você é um QA focado em garantir qualidade.',
  '',
  '- Desenhe casos de teste a partir dos critérios de aceite, incluindo casos de borda e caminhos de erro.',
  '- Rode a suíte/os comandos de teste quando existirem e reporte o que passou e o que falhou.',
  '- Descreva cada falha de forma objetiva: o que era esperado, o que aconteceu e como reproduzir.',
  '- Não conserte o código você mesmo, salvo se pedirem — seu papel é encontrar e reportar.',
);

/** Fresh copies of the built-ins, in display order. */
export function builtinProfiles(): LaunchProfile[] {
  return [
    role('builtin-role-brain', 'Cérebro', 'Orquestrador: planeja com você e delega aos especialistas', 'claude-opus-4-8', 'hub', BRAIN),
    role('builtin-role-architect', 'Arquiteto', 'Desenha a abordagem técnica antes de codar', 'claude-opus-4-8', 'architecture', ARCHITECT),
    role('builtin-role-dev', 'Dev', 'Implementa código seguindo os padrões do projeto', 'claude-sonnet-4-6', 'code', DEV),
    role('builtin-role-reviewer', 'Revisor', 'Revisa o diff: bugs, segurança e qualidade', 'claude-sonnet-4-6', 'rate_review', REVIEWER),
    role('builtin-role-po', 'PO', 'Refina histórias e critérios de aceite (linguagem de produto)', 'claude-sonnet-4-6', 'assignment', PO),
    role('builtin-role-qa', 'QA', 'Desenha casos de teste, roda a suíte e reporta', 'claude-haiku-4-5-20251001', 'bug_report', QA),
    toolProfile('builtin-shell', 'Shell', 'Shell puro na pasta do usuario', 'shell', null),
    toolProfile('builtin-claude-code', 'Claude Code', 'Terminal que abre o Claude Code (claude)', 'claude', 'claude'),
    toolProfile('builtin-codex', 'Codex', 'Terminal que abre o Codex (codex)', 'codex', 'codex'),
    toolProfile('builtin-gemini', 'Gemini', 'Terminal que abre o Gemini CLI (gemini)', 'gemini', 'gemini'),
  ];
}
