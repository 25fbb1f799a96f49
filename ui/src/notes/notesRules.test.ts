import { describe, expect, it } from 'vitest';
import { EMOJI_CATEGORIES } from './emojiTable';
import { foldSearchText, searchEmojis } from './emojiSearch';
import { labelToSend } from './labelEdit';

const HEARTS = ['❤️', '🧡', '💛', '💚', '💙', '💜', '🖤', '🤍', '🤎', '💔'];

describe('emoji table', () => {
  it('should hold 8 categories and 475 entries with plain lower-case keywords', () => {
    expect(EMOJI_CATEGORIES.map((category) => [category.title, category.entries.length])).toEqual([
      ['Rostos & emoção', 84],
      ['Gestos & pessoas', 41],
      ['Corações & símbolos', 36],
      ['Trabalho & dev', 89],
      ['Animais & natureza', 62],
      ['Comida & bebida', 59],
      ['Viagem & lugares', 52],
      ['Símbolos & setas', 52],
    ]);
    for (const { entries } of EMOJI_CATEGORIES) {
      for (const entry of entries) expect(entry.keywords).toBe(foldSearchText(entry.keywords));
    }
  });

  it('should keep the keywords of the first entries', () => {
    const keywordsOf = (title: string, emoji: string) =>
      EMOJI_CATEGORIES.find((category) => category.title === title)!.entries.find((entry) => entry.emoji === emoji)!.keywords;
    expect(keywordsOf('Rostos & emoção', '😀')).toBe('sorriso feliz grin alegre');
    expect(keywordsOf('Gestos & pessoas', '✋')).toBe('mao parada stop');
    expect(keywordsOf('Trabalho & dev', '⌨️')).toBe('teclado digitar');
    expect(keywordsOf('Viagem & lugares', '🚀')).toBe('foguete espaco');
    expect(keywordsOf('Símbolos & setas', '❎')).toBe('x cancelar erro');
  });
});

describe('searchEmojis', () => {
  it.each(['CORACAO', 'coração', '  Coração '])('should list the hearts for %j', (query) => {
    const result = searchEmojis(query);
    expect(result.kind).toBe('matches');
    const found = result.kind === 'matches' ? result.entries.map((entry) => entry.emoji) : [];
    for (const heart of HEARTS) expect(found).toContain(heart);
  });

  it('should find nothing for zzz and every category for a blank query', () => {
    expect(searchEmojis('zzz')).toEqual({ kind: 'matches', entries: [] });
    expect(searchEmojis('   ')).toEqual({ kind: 'categories', categories: EMOJI_CATEGORIES });
  });

  it('should match inside keywords, in table order, also across categories', () => {
    const result = searchEmojis('foguete');
    expect(result.kind === 'matches' && result.entries.map((entry) => entry.keywords)).toEqual(['foguete lancamento deploy', 'foguete espaco']);
  });
});

describe('labelToSend', () => {
  it.each([
    ['  novo nome ', 'nota-1', 'novo nome'],
    ['   ', 'nota-1', null],
    ['nota-1', 'nota-1', null],
    [' nota-1 ', 'nota-1', null],
    ['Nota-1', 'nota-1', 'Nota-1'],
  ])('should send %j over %j as %j', (text, current, sent) => expect(labelToSend(text, current)).toBe(sent));
});
