// Finding emojis by keyword: queries and keywords are folded so that case and accents never matter.
import { EMOJI_CATEGORIES, type EmojiCategory, type EmojiEntry } from './emojiTable';

/** Trimmed, lower-cased, accents removed. */
export function foldSearchText(text: string): string {
  return text.trim().toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

const FOLDED_KEYWORDS = new Map<EmojiEntry, string>();
for (const category of EMOJI_CATEGORIES) for (const entry of category.entries) FOLDED_KEYWORDS.set(entry, foldSearchText(entry.keywords));

export type EmojiSearchResult = { kind: 'categories'; categories: EmojiCategory[] } | { kind: 'matches'; entries: EmojiEntry[] };

/** Every category for an empty query; otherwise the matching entries in table order. */
export function searchEmojis(query: string, categories: EmojiCategory[] = EMOJI_CATEGORIES): EmojiSearchResult {
  const folded = foldSearchText(query);
  if (folded === '') return { kind: 'categories', categories };
  const entries: EmojiEntry[] = [];
  for (const category of categories) {
    for (const entry of category.entries) {
      const keywords = FOLDED_KEYWORDS.get(entry) ?? foldSearchText(entry.keywords);
      if (keywords.includes(folded)) entries.push(entry);
    }
  }
  return { kind: 'matches', entries };
}
