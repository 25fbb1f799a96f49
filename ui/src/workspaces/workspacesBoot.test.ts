import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeShell';
import { bootWorkspaces } from './workspacesBoot';
import { EMPTY_DOCUMENT_TEXT } from '../workspace/workspaceDocument';

const validIndex = {
  version: 1,
  activeId: 'ws-a',
  workspaces: [{ id: 'ws-a', name: 'A', createdAt: 1, lastOpened: 1 }],
};

describe('bootWorkspaces', () => {
  let info: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    info = vi.spyOn(console, 'info').mockImplementation(() => {});
    error = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  const names = (fake: FakeShell) => fake.calls.map((call) => call.name);

  it('should create "Principal" with the empty document on a first start without the old file', async () => {
    const fake = installFakeShell();
    const index = await bootWorkspaces();
    expect(index?.workspaces.map((w) => w.name)).toEqual(['Principal']);
    const id = index!.activeId!;
    expect(fake.files.get(`workspaces/${id}.json`)).toBe(EMPTY_DOCUMENT_TEXT);
    expect(JSON.parse(fake.files.get('workspaces/index.json')!)).toEqual(index);
    expect(names(fake)).toEqual(['list_workspaces', 'read_legacy_workspace', 'write_workspace', 'write_workspace_index']);
  });

  it('should migrate the old file unchanged, then archive it', async () => {
    const legacy = '{"nodes":[],"edges":[],"custom":"kept"}';
    const fake = installFakeShell({ 'workspace.json': legacy });
    const index = await bootWorkspaces();
    expect(fake.files.get(`workspaces/${index!.activeId}.json`)).toBe(legacy);
    expect(fake.files.get('workspace.json.migrated')).toBe(legacy);
    expect(fake.files.has('workspace.json')).toBe(false);
    expect(names(fake).slice(-2)).toEqual(['write_workspace_index', 'archive_legacy_workspace']);
    expect(info).toHaveBeenCalledWith('[useWorkspaces] workspace.json antigo migrado');
  });

  it('should still count the migration as done when archiving fails', async () => {
    const fake = installFakeShell({ 'workspace.json': '{"nodes":[],"edges":[]}' });
    fake.override('archive_legacy_workspace', () => {
      throw 'Falha ao arquivar workspace.json legado: negado';
    });
    const index = await bootWorkspaces();
    expect(index?.workspaces).toHaveLength(1);
    expect(error).toHaveBeenCalledWith('[useWorkspaces] falha ao arquivar legado:', 'Falha ao arquivar workspace.json legado: negado');
  });

  it('should read a valid index and write nothing, leaving the old file alone', async () => {
    const fake = installFakeShell({ 'workspaces/index.json': JSON.stringify(validIndex), 'workspace.json': '{}' });
    const index = await bootWorkspaces();
    expect(index).toEqual(validIndex);
    expect(names(fake)).toEqual(['list_workspaces']);
  });

  it.each([
    ['not json at all', true],
    ['{"version":1,"activeId":null,"workspaces":[]}', false],
  ])('should keep a copy of the unusable index %j before replacing it', async (text, logsInvalid) => {
    const fake = installFakeShell({ 'workspaces/index.json': text });
    const index = await bootWorkspaces();
    expect(index?.workspaces[0].name).toBe('Principal');
    const copies = [...fake.files.keys()].filter((key) => key.startsWith('workspaces/index.json.invalid-'));
    expect(copies).toHaveLength(1);
    expect(fake.files.get(copies[0])).toBe(text);
    const copyCall = names(fake).indexOf('write_agent_file');
    expect(copyCall).toBeLessThan(names(fake).indexOf('write_workspace_index'));
    expect(error.mock.calls.some((call) => call[0] === '[useWorkspaces] índice inválido, recriando:')).toBe(logsInvalid);
  });

  it('should not replace an unusable index whose copy could not be kept', async () => {
    const fake = installFakeShell({ 'workspaces/index.json': 'garbage' });
    fake.override('write_agent_file', () => {
      throw 'criar dir do agent file: negado';
    });
    expect(await bootWorkspaces()).toBeNull();
    expect(fake.files.get('workspaces/index.json')).toBe('garbage');
    expect(error).toHaveBeenCalledWith('[useWorkspaces] falha no boot:', 'criar dir do agent file: negado');
  });

  it.each(['list_workspaces', 'read_legacy_workspace', 'write_workspace', 'write_workspace_index'])(
    'should stop with "falha no boot" when %s fails',
    async (failing) => {
      const fake = installFakeShell();
      fake.override(failing, () => {
        throw 'erro';
      });
      expect(await bootWorkspaces()).toBeNull();
      expect(error).toHaveBeenCalledWith('[useWorkspaces] falha no boot:', 'erro');
    },
  );

  it('should stop when cancelled while listing', async () => {
    const fake = installFakeShell();
    let cancelled = false;
    fake.override('list_workspaces', () => {
      cancelled = true;
      return null;
    });
    expect(await bootWorkspaces(() => cancelled)).toBeNull();
    expect(names(fake)).toEqual(['list_workspaces']);
  });
});
