// The front matter of an agent definition file: "key: value" lines between two "---" lines, then the body.

export interface FrontMatter {
  keys: Map<string, string>;
  body: string;
}

// The rest of a key line runs to the end without a carriage return, so CRLF files yield no keys.
const KEY_LINE = /^([A-Za-z][A-Za-z0-9_-]*):[ \t]*([^\r\n]*)$/;

/** Splits a definition into its front-matter keys and its body (leading white space removed). */
export function parseFrontMatter(text: string): FrontMatter {
  const keys = new Map<string, string>();
  if (!text.startsWith('---')) return { keys, body: text };
  const closing = text.indexOf('\n---', 3);
  if (closing === -1) return { keys, body: text };

  const firstLineEnd = text.indexOf('\n');
  const header = firstLineEnd < closing ? text.slice(firstLineEnd + 1, closing) : '';
  const closingLineEnd = text.indexOf('\n', closing + 1);
  const body = closingLineEnd === -1 ? '' : text.slice(closingLineEnd + 1).trimStart();

  let current: string | null = null;
  for (const line of header === '' ? [] : header.split('\n')) {
    const match = KEY_LINE.exec(line);
    if (match) {
      current = match[1];
      keys.set(current, match[2].trim());
    } else if (/^\s/.test(line) && /\S/.test(line) && current !== null) {
      keys.set(current, `${keys.get(current) ?? ''} ${line.trim()}`.trim());
    }
  }
  return { keys, body };
}
