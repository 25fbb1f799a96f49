import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { WorkspaceOperations } from './workspaceOperations';
import type { WorkspaceIndex } from './workspaceIndex';
import { EMPTY_DOCUMENT_TEXT } from '../workspace/workspaceDocument';

const entry = (id: string, lastOpened: number) => ({ id, name: id, createdAt: 1, lastOpened });

function setup(index: WorkspaceIndex | null) {
  const fake = installFakeShell();
  const changes: WorkspaceIndex[] = [];
  let now = 100;
  const ops = new WorkspaceOperations(index, (next) => changes.push(next), () => now++);
  return { fake, ops, changes };
}

const closed = (fake: FakeShell) => fake.callsOf('close_workspace_ptys').map((call) => call.args?.workspaceId);

describe('WorkspaceOperations', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
  afterEach(() => vi.restoreAllMocks());

  const five: WorkspaceIndex = {
    version: 1,
    activeId: 'E',
    workspaces: [entry('A', 1), entry('B', 2), entry('C', 3), entry('D', 4), entry('E', 5)],
  };

  describe('switchTo', () => {
    it('should stamp lastOpened, save the index and close the sessions beyond the three newest', async () => {
      const { fake, ops } = setup(five);
      ops.switchTo('A');
      await settle();
      expect(ops.index?.activeId).toBe('A');
      expect(ops.index?.workspaces[0].lastOpened).toBe(100);
      expect(closed(fake)).toEqual(['B', 'C']);
      expect(JSON.parse(fake.files.get('workspaces/index.json')!).activeId).toBe('A');
    });

    it.each([['E'], ['missing']])('should do nothing for %s', async (id) => {
      const { fake, ops, changes } = setup(five);
      ops.switchTo(id);
      await settle();
      expect(changes).toHaveLength(0);
      expect(fake.calls).toHaveLength(0);
    });

    it('should log a failed close and go on', async () => {
      const { fake, ops } = setup(five);
      fake.override('close_workspace_ptys', () => {
        throw 'falhou';
      });
      ops.switchTo('A');
      await settle();
      expect(console.error).toHaveBeenCalledWith('[useWorkspaces] close_workspace_ptys[B]:', 'falhou');
    });
  });

  describe('create', () => {
    it('should write the file first, then append and activate, closing nothing', async () => {
      const { fake, ops } = setup(five);
      const id = await ops.create('  Novo ', null, undefined, '/home/u/repo');
      const added = ops.index!.workspaces[5];
      expect(added).toEqual({ id, name: 'Novo', createdAt: 100, lastOpened: 100, defaultCwd: '/home/u/repo' });
      expect(ops.index!.activeId).toBe(id);
      expect(fake.files.get(`workspaces/${id}.json`)).toBe(EMPTY_DOCUMENT_TEXT);
      expect(closed(fake)).toEqual([]);
    });

    it('should put version 1 in front of a given document and use a given id', async () => {
      const { fake, ops } = setup(five);
      const id = await ops.create('', { nodes: [], edges: [], version: 7 }, 'ws-given');
      expect(id).toBe('ws-given');
      expect(ops.index!.workspaces[5].name).toBe('Principal');
      expect(fake.files.get('workspaces/ws-given.json')).toBe('{\n  "version": 1,\n  "nodes": [],\n  "edges": []\n}');
    });

    it.each([
      ['', 'Principal'],
      ['   ', 'Sem nome'],
    ])('should name a workspace created as %j %j', async (name, expected) => {
      const { ops } = setup(five);
      await ops.create(name);
      expect(ops.index!.workspaces[5].name).toBe(expected);
    });

    it('should leave the index alone when the file write fails', async () => {
      const { fake, ops, changes } = setup(five);
      fake.override('write_workspace', () => {
        throw 'Falha ao escrever workspace x: disco cheio';
      });
      await expect(ops.create('x')).rejects.toBe('Falha ao escrever workspace x: disco cheio');
      expect(changes).toHaveLength(0);
    });

    it('should build an index when there is none', async () => {
      const { ops } = setup(null);
      const id = await ops.create('Primeiro');
      expect(ops.index).toMatchObject({ version: 1, activeId: id });
    });
  });

  describe('rename', () => {
    it('should trim the name and ignore a blank one', () => {
      const { ops, changes } = setup(five);
      ops.rename('B', '   ');
      expect(changes).toHaveLength(0);
      ops.rename('B', ' Bê ');
      expect(ops.index!.workspaces[1].name).toBe('Bê');
    });
  });

  describe('remove', () => {
    it('should close, delete data and file in order, then drop the entry and activate the first', async () => {
      const { fake, ops } = setup(five);
      fake.files.set('workspaces/E.json', '{}');
      fake.files.set('notes/E/n.md', 'x');
      await ops.remove('E');
      expect(fake.calls.map((call) => call.name)).toEqual([
        'close_workspace_ptys',
        'delete_workspace_data',
        'delete_workspace_file',
        'write_workspace_index',
      ]);
      expect(ops.index!.activeId).toBe('A');
      expect(ops.index!.workspaces.map((w) => w.id)).toEqual(['A', 'B', 'C', 'D']);
      expect(fake.files.has('workspaces/E.json')).toBe(false);
      expect(fake.files.has('notes/E/n.md')).toBe(false);
    });

    it('should go on when a step fails, and keep the active workspace when removing another', async () => {
      const { fake, ops } = setup(five);
      fake.override('delete_workspace_data', () => {
        throw 'apagar notes/B: negado';
      });
      await ops.remove('B');
      expect(console.error).toHaveBeenCalledWith('[useWorkspaces] delete_workspace_data[B]:', 'apagar notes/B: negado');
      expect(fake.callsOf('delete_workspace_file')).toHaveLength(1);
      expect(ops.index!.activeId).toBe('E');
    });

    it('should do nothing with a single workspace', async () => {
      const { fake, ops } = setup({ version: 1, activeId: 'A', workspaces: [entry('A', 1)] });
      await ops.remove('A');
      expect(fake.calls).toHaveLength(0);
    });

    it('should see a rename made while it waited', async () => {
      const { ops } = setup(five);
      const removal = ops.remove('B');
      ops.rename('A', 'Renomeado');
      await removal;
      expect(ops.index!.workspaces[0].name).toBe('Renomeado');
    });
  });
});
