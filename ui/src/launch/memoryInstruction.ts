// The text that tells an agent where its memory files live and how to keep them.

const SLOT_FILES = { memory: 'MEMORY.md', project: 'project.md', feedback: 'feedback.md', user: 'user.md' };

/** Builds the memory instruction for a memory folder (as `memory_dir_path` gives it). */
export function buildMemoryInstruction(folder: string): string {
  const base = folder.replace(/\\/g, '/').replace(/\/+$/, '');
  const path = (slot: keyof typeof SLOT_FILES) => `${base}/${SLOT_FILES[slot]}`;
  return [
    '## Sua memoria persistente',
    '',
    'Voce tem uma memoria propria em disco que persiste entre sessoes. Use-a para manter contexto entre conversas e ficar mais util com o tempo.',
    '',
    `No INICIO da sessao, leia APENAS o indice (${path('memory')}) para recuperar seu contexto — ele resume o resto e aponta o que vale abrir. Abra os demais arquivos SO quando precisar do detalhe (evita leitura desnecessaria a cada sessao):`,
    `- ${path('project')} — o que voce sabe sobre o projeto`,
    `- ${path('feedback')} — correcoes e aprendizados que recebeu`,
    `- ${path('user')} — preferencias do usuario`,
    '',
    'Conforme trabalha, MANTENHA esses arquivos atualizados (escreva/edite com suas ferramentas de arquivo): registre decisoes importantes, aprendizados, preferencias do usuario e o que for util lembrar depois. Seja conciso e curado e PODE o que ficou obsoleto — o MEMORY.md e o indice do resto e deve apontar para o detalhe relevante. Se os arquivos ainda nao existem, esta e sua primeira sessao: crie-os conforme aprende.',
  ].join('\n');
}
