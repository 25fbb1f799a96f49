import { describe, expect, it } from 'vitest';
import { ALL_ICONS, ICON_CATALOGUE, foldSearchText, searchIcons } from './iconCatalogue';

describe('icon catalogue', () => {
  it('should hold 93 distinct icons in six categories of the written sizes', () => {
    expect(ICON_CATALOGUE.map((category) => [category.label, category.icons.length])).toEqual([
      ['Agentes & IA', 10],
      ['Codigo & dev', 24],
      ['Papeis & trabalho', 17],
      ['Comunicacao', 7],
      ['Simbolos & objetos', 23],
      ['Ciencia & natureza', 12],
    ]);
    expect(new Set(ALL_ICONS.map((entry) => entry.name)).size).toBe(93);
  });

  it('should write every keyword without accents', () => {
    for (const entry of ALL_ICONS) expect(foldSearchText(entry.keywords)).toBe(entry.keywords);
  });
});

describe('searchIcons', () => {
  const names = (search: string) => searchIcons(search)?.map((entry) => entry.name);

  it.each([
    ['cerebro', ['psychology', 'neurology']],
    ['código', ['code', 'code_blocks', 'integration_instructions']],
    ['CODIGO', ['code', 'code_blocks', 'integration_instructions']],
    ['  robo ', ['smart_toy', 'precision_manufacturing']],
    ['bug_rep', ['bug_report']],
    ['zzz', []],
  ])('%s', (search, expected) => {
    expect(names(search)).toEqual(expected);
  });

  it('should answer null for a blank search so the picker shows the categories', () => {
    expect(searchIcons('   ')).toBeNull();
  });
});
