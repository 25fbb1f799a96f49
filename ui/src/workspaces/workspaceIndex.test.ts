import { describe, expect, it } from 'vitest';
import {
  filterWorkspaces,
  makeWorkspaceEntry,
  makeWorkspaceId,
  readWorkspaceIndex,
  stripWrappingQuotes,
  workspaceInitial,
  workspacesToClose,
  type WorkspaceIndexEntry,
} from './workspaceIndex';

const entry = (id: string, lastOpened: number, name = id): WorkspaceIndexEntry => ({ id, name, createdAt: 1, lastOpened });

describe('makeWorkspaceId', () => {
  it('should be "ws-", the base-36 time, "-" and eight characters, within the workspace-id rule', () => {
    const id = makeWorkspaceId(1_700_000_000_000);
    expect(id).toMatch(/^ws-[0-9a-z]+-[0-9a-f]{8}$/);
    expect(id.startsWith(`ws-${(1_700_000_000_000).toString(36)}-`)).toBe(true);
    expect(id).toHaveLength(20);
    expect(id).toMatch(/^[a-z0-9-]{1,64}$/);
  });
});

describe('makeWorkspaceEntry', () => {
  it.each([
    ['  Projeto  ', 'Projeto'],
    ['   ', 'Sem nome'],
  ])('should name %j as %j with createdAt equal to lastOpened', (name, expected) => {
    const made = makeWorkspaceEntry(name, 42);
    expect(made).toMatchObject({ name: expected, createdAt: 42, lastOpened: 42 });
    expect(Object.keys(made)).toEqual(['id', 'name', 'createdAt', 'lastOpened']);
  });
});

describe('readWorkspaceIndex', () => {
  it.each([
    ['not json', 'unparsable'],
    ['null', 'invalid'],
    ['[]', 'invalid'],
    ['{"version":1}', 'invalid'],
    ['{"version":1,"activeId":null,"workspaces":[]}', 'invalid'],
  ])('should read %j as %s', (text, kind) => {
    expect(readWorkspaceIndex(text).kind).toBe(kind);
  });

  it('should repair an unknown activeId to the first entry and keep other keys', () => {
    const reading = readWorkspaceIndex(JSON.stringify({ version: 1, activeId: 'gone', workspaces: [entry('a', 1), entry('b', 2)], extra: 'x' }));
    expect(reading.kind).toBe('valid');
    if (reading.kind !== 'valid') return;
    expect(reading.index.activeId).toBe('a');
    expect(reading.index.extra).toBe('x');
  });

  it('should keep a known activeId', () => {
    const reading = readWorkspaceIndex(JSON.stringify({ version: 1, activeId: 'b', workspaces: [entry('a', 1), entry('b', 2)] }));
    expect(reading.kind === 'valid' && reading.index.activeId).toBe('b');
  });
});

describe('workspacesToClose', () => {
  it('should keep the three newest by lastOpened and close the others', () => {
    // Opened A, B, C, D, E (E newest), then switched to A.
    const entries = [entry('A', 6), entry('B', 2), entry('C', 3), entry('D', 4), entry('E', 5)];
    expect(workspacesToClose(entries)).toEqual(['B', 'C']);
  });

  it('should keep list order among equal times', () => {
    const entries = [entry('a', 1), entry('b', 1), entry('c', 1), entry('d', 1)];
    expect(workspacesToClose(entries)).toEqual(['d']);
  });

  it('should close nothing with three or fewer workspaces', () => {
    expect(workspacesToClose([entry('a', 1), entry('b', 2)])).toEqual([]);
  });
});

describe('filterWorkspaces', () => {
  const entries = [entry('1', 1, 'Projeto X'), entry('2', 1, 'Outro')];
  it.each([
    ['', ['1', '2']],
    ['  proj ', ['1']],
    ['OUT', ['2']],
    ['zzz', []],
  ])('should filter %j', (search, ids) => {
    expect(filterWorkspaces(entries, search).map((e) => e.id)).toEqual(ids);
  });
});

describe('stripWrappingQuotes', () => {
  it.each([
    ['"/home/u/repo"', '/home/u/repo'],
    ["'/home/u/repo'", '/home/u/repo'],
    ['"/home/u/repo\'', '"/home/u/repo\''],
    ['/home/"u"', '/home/"u"'],
    ['"', '"'],
    ['""', ''],
  ])('should turn %j into %j', (input, output) => {
    expect(stripWrappingQuotes(input)).toBe(output);
  });
});

describe('workspaceInitial', () => {
  it.each([
    ['projeto', 'P'],
    ['élan', 'É'],
    ['🚀 Foguete', '🚀'],
    ['𝔘nicode', '𝔘'],
    ['', ''],
  ])('should show %j as %j', (name, initial) => {
    expect(workspaceInitial(name)).toBe(initial);
  });
});
