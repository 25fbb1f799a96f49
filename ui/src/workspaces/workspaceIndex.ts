// The workspace index: its format, reading rules, new entries and the sessions-to-keep rule.

export interface WorkspaceIndexEntry {
  id: string;
  name: string;
  createdAt: number;
  lastOpened: number;
  defaultCwd?: string;
}

export interface WorkspaceIndex {
  version: number;
  activeId: string | null;
  workspaces: WorkspaceIndexEntry[];
  [key: string]: unknown;
}

export type IndexReading =
  | { kind: 'valid'; index: WorkspaceIndex }
  | { kind: 'unparsable'; error: unknown }
  | { kind: 'invalid' };

/** How many workspaces keep their terminal sessions alive. */
export const LIVE_WORKSPACES = 3;

export const FIRST_WORKSPACE_NAME = 'Principal';
export const BLANK_WORKSPACE_NAME = 'Sem nome';

/** Parses the index text; the active id is repaired in memory only. */
export function readWorkspaceIndex(text: string): IndexReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { kind: 'unparsable', error };
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return { kind: 'invalid' };
  const candidate = parsed as WorkspaceIndex;
  if (!Array.isArray(candidate.workspaces) || candidate.workspaces.length === 0) return { kind: 'invalid' };
  const known = candidate.workspaces.some((entry) => entry && entry.id === candidate.activeId);
  const activeId = known ? candidate.activeId : candidate.workspaces[0]?.id ?? null;
  return { kind: 'valid', index: { ...candidate, activeId } };
}

export function serializeWorkspaceIndex(index: WorkspaceIndex): string {
  return JSON.stringify(index, null, 2);
}

function randomSuffix(): string {
  const cryptoApi = typeof globalThis.crypto !== 'undefined' ? globalThis.crypto : undefined;
  if (cryptoApi && typeof cryptoApi.randomUUID === 'function') return cryptoApi.randomUUID().slice(0, 8);
  return Math.random().toString(36).slice(2, 10);
}

/** "ws-", the time in base 36, "-", eight random characters. */
export function makeWorkspaceId(now: number = Date.now(), suffix: string = randomSuffix()): string {
  return `ws-${now.toString(36)}-${suffix}`;
}

/** A new index entry; a blank name becomes "Sem nome". */
export function makeWorkspaceEntry(name: string, now: number = Date.now(), id: string = makeWorkspaceId(now)): WorkspaceIndexEntry {
  const trimmed = name.trim();
  return { id, name: trimmed === '' ? BLANK_WORKSPACE_NAME : trimmed, createdAt: now, lastOpened: now };
}

/** Ids of the workspaces outside the most recently opened ones (ties keep list order). */
export function workspacesToClose(entries: WorkspaceIndexEntry[], keep: number = LIVE_WORKSPACES): string[] {
  const newestFirst = entries
    .map((entry, position) => ({ entry, position }))
    .sort((a, b) => b.entry.lastOpened - a.entry.lastOpened || a.position - b.position);
  const kept = new Set(newestFirst.slice(0, keep).map((item) => item.entry.id));
  return entries.filter((entry) => !kept.has(entry.id)).map((entry) => entry.id);
}

/** Entries whose lower-cased name holds the trimmed, lower-cased search text. */
export function filterWorkspaces(entries: WorkspaceIndexEntry[], search: string): WorkspaceIndexEntry[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return entries;
  return entries.filter((entry) => entry.name.toLowerCase().includes(needle));
}

/** The collapsed sidebar's letter: the name's first code point in upper case, so an emoji stays whole. */
export function workspaceInitial(name: string): string {
  const first = name.codePointAt(0);
  return first === undefined ? '' : String.fromCodePoint(first).toUpperCase();
}

/** Removes one pair of matching quotes wrapped around the whole text. */
export function stripWrappingQuotes(text: string): string {
  if (text.length < 2) return text;
  const first = text[0];
  if ((first === '"' || first === "'") && text[text.length - 1] === first) return text.slice(1, -1);
  return text;
}
