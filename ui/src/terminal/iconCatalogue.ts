// The icons a terminal can wear, grouped for the picker, with Portuguese search words written without accents.

export interface CatalogueIcon {
  name: string;
  keywords: string;
}

export interface IconCategory {
  label: string;
  icons: CatalogueIcon[];
}

const icon = (name: string, keywords: string): CatalogueIcon => ({ name, keywords });

export const ICON_CATALOGUE: IconCategory[] = [
  {
    label: 'Agentes & IA',
    icons: [
      icon('psychology', 'cerebro mente ia inteligencia pensar'),
      icon('neurology', 'cerebro neuronio mente ia raciocinio'),
      icon('smart_toy', 'robo bot ia assistente'),
      icon('precision_manufacturing', 'braco robotico automacao fabrica robo'),
      icon('memory', 'chip memoria processador hardware'),
      icon('model_training', 'treino modelo aprendizado ia'),
      icon('hub', 'central orquestrador rede conexoes'),
      icon('device_hub', 'hub dispositivos rede conexao'),
      icon('auto_awesome', 'magia brilho ia gerar estrelas'),
      icon('bolt', 'raio rapido energia velocidade'),
    ],
  },
  {
    label: 'Codigo & dev',
    icons: [
      icon('terminal', 'terminal console shell linha de comando'),
      icon('code', 'codigo programar dev tags'),
      icon('code_blocks', 'codigo blocos chaves programar'),
      icon('data_object', 'objeto json chaves dados'),
      icon('data_array', 'lista array colchetes dados'),
      icon('function', 'funcao matematica formula'),
      icon('bug_report', 'bug erro inseto teste qa'),
      icon('commit', 'commit git versao'),
      icon('merge', 'merge git juntar unir'),
      icon('fork_right', 'fork git ramo bifurcar'),
      icon('account_tree', 'arvore hierarquia estrutura ramo'),
      icon('schema', 'esquema fluxo diagrama arquitetura'),
      icon('api', 'api integracao interface servico'),
      icon('webhook', 'webhook gancho evento integracao'),
      icon('deployed_code', 'deploy pacote publicar caixa'),
      icon('integration_instructions', 'integracao instrucoes codigo documento'),
      icon('build', 'ferramenta chave construir consertar'),
      icon('construction', 'obra construcao em andamento'),
      icon('engineering', 'engenharia engenheiro capacete'),
      icon('settings', 'configuracoes engrenagem ajustes'),
      icon('tune', 'ajustar controles parametros'),
      icon('storage', 'armazenamento disco servidor'),
      icon('database', 'banco de dados sql tabela'),
      icon('dns', 'servidor dns rede infraestrutura'),
    ],
  },
  {
    label: 'Papeis & trabalho',
    icons: [
      icon('edit', 'editar lapis escrever'),
      icon('draw', 'desenhar caneta rabiscar'),
      icon('design_services', 'design regua projeto servicos'),
      icon('palette', 'paleta cores arte design'),
      icon('brush', 'pincel pintar arte'),
      icon('search', 'buscar lupa procurar pesquisa'),
      icon('manage_search', 'pesquisar lista investigar busca'),
      icon('travel_explore', 'explorar mundo pesquisar web'),
      icon('fact_check', 'checar fatos verificar revisar'),
      icon('rate_review', 'revisar avaliar comentario revisor'),
      icon('checklist', 'lista tarefas checklist'),
      icon('task_alt', 'tarefa concluida feito certo'),
      icon('assignment', 'prancheta tarefa historia produto po'),
      icon('gavel', 'martelo juiz decisao regra'),
      icon('balance', 'balanca equilibrio justica comparar'),
      icon('visibility', 'olho ver observar visibilidade'),
      icon('support_agent', 'suporte atendente ajuda agente'),
    ],
  },
  {
    label: 'Comunicacao',
    icons: [
      icon('chat', 'conversa chat mensagem'),
      icon('forum', 'forum conversa discussao grupo'),
      icon('mail', 'email correio carta mensagem'),
      icon('send', 'enviar mandar aviao papel'),
      icon('campaign', 'anuncio megafone divulgar'),
      icon('record_voice_over', 'voz falar narrar apresentar'),
      icon('notifications', 'notificacoes sino alerta aviso'),
    ],
  },
  {
    label: 'Simbolos & objetos',
    icons: [
      icon('star', 'estrela favorito destaque'),
      icon('favorite', 'coracao amor favorito'),
      icon('flag', 'bandeira marco meta'),
      icon('bookmark', 'marcador salvar favorito'),
      icon('label', 'etiqueta rotulo tag'),
      icon('key', 'chave acesso senha'),
      icon('lock', 'cadeado seguranca bloqueado'),
      icon('shield', 'escudo seguranca protecao'),
      icon('verified', 'verificado selo aprovado'),
      icon('rocket_launch', 'foguete lancamento rapido deploy'),
      icon('lightbulb', 'ideia lampada inspiracao'),
      icon('explore', 'bussola explorar navegar'),
      icon('map', 'mapa rota plano'),
      icon('layers', 'camadas pilha niveis'),
      icon('dashboard', 'painel dashboard visao geral'),
      icon('widgets', 'widgets blocos componentes'),
      icon('extension', 'extensao plugin peca quebra cabeca'),
      icon('category', 'categoria formas tipos'),
      icon('interests', 'interesses formas hobbies'),
      icon('track_changes', 'alvo mudancas acompanhar radar'),
      icon('workspace_premium', 'premio medalha qualidade certificado'),
      icon('military_tech', 'medalha honra conquista'),
      icon('diamond', 'diamante joia valioso'),
    ],
  },
  {
    label: 'Ciencia & natureza',
    icons: [
      icon('science', 'ciencia laboratorio experimento frasco'),
      icon('biotech', 'biotecnologia microscopio pesquisa'),
      icon('pets', 'pet pata animal cachorro gato'),
      icon('eco', 'folha ecologia natureza verde'),
      icon('local_fire_department', 'fogo chama quente urgente'),
      icon('water_drop', 'gota agua liquido'),
      icon('cloud', 'nuvem cloud tempo'),
      icon('wb_sunny', 'sol dia claro tempo'),
      icon('dark_mode', 'lua noite escuro'),
      icon('flare', 'brilho luz clarao'),
      icon('spa', 'flor spa calma relaxar'),
      icon('savings', 'cofrinho economia dinheiro poupar'),
    ],
  },
];

/** Every icon of the catalogue, in catalogue order. */
export const ALL_ICONS: CatalogueIcon[] = ICON_CATALOGUE.reduce<CatalogueIcon[]>((all, category) => all.concat(category.icons), []);

/** Case and accent folding, so "Código" and "CODIGO" both match "codigo". */
export function foldSearchText(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

/** The icons whose name or keywords contain the search; null when the search is blank (show categories). */
export function searchIcons(search: string): CatalogueIcon[] | null {
  const wanted = foldSearchText(search.trim());
  if (wanted === '') return null;
  return ALL_ICONS.filter((entry) => foldSearchText(`${entry.name} ${entry.keywords}`).includes(wanted));
}
