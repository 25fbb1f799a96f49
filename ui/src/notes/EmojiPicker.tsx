// The emoji picker: a search field over the categories, closed by Esc or a press outside it.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { EmojiEntry } from './emojiTable';
import { searchEmojis } from './emojiSearch';

interface EmojiPickerProps {
  pick(emoji: string): void;
  close(): void;
}

function EmojiGrid({ entries, pick }: { entries: EmojiEntry[]; pick(emoji: string): void }) {
  return (
    <div className="emoji-grid">
      {entries.map((entry, index) => (
        <button key={`${index}-${entry.emoji}`} type="button" className="emoji-cell" title={entry.keywords} onClick={() => pick(entry.emoji)}>
          {entry.emoji}
        </button>
      ))}
    </div>
  );
}

export function EmojiPicker({ pick, close }: EmojiPickerProps) {
  const [query, setQuery] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const closeRef = useRef(close);
  closeRef.current = close;
  const result = useMemo(() => searchEmojis(query), [query]);

  useEffect(() => {
    search.current?.focus();
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && root.current?.contains(event.target)) return;
      // The button that opened the picker closes it through its own click.
      if (event.target instanceof Element && event.target.closest('[data-emoji-toggle]')) return;
      closeRef.current();
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    if (query !== '') setQuery('');
    else close();
  };

  return (
    <div ref={root} className="note-panel emoji-picker nodrag nowheel" onMouseDown={(event) => event.stopPropagation()}>
      <input
        ref={search}
        className="emoji-search"
        placeholder="Buscar emoji…"
        aria-label="Buscar emoji"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="emoji-scroll nowheel">
        {result.kind === 'categories' &&
          result.categories.map((category) => (
            <section key={category.title}>
              <div className="emoji-category-title">{category.title}</div>
              <EmojiGrid entries={category.entries} pick={pick} />
            </section>
          ))}
        {result.kind === 'matches' &&
          (result.entries.length > 0 ? <EmojiGrid entries={result.entries} pick={pick} /> : <div className="emoji-empty">Nenhum emoji encontrado</div>)}
      </div>
    </div>
  );
}
