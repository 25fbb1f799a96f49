import { describe, expect, it, vi } from 'vitest';
import { createFakeShell } from '../test/fakeShell';
import type { DiagramDocument, NodeData } from '../nodes/nodeData';
import { toCanvasNode } from '../workspace/workspaceDocument';
import {
  changeAppliesTo,
  contentFromFileText,
  readFileChangedEvent,
  replaceNodeContent,
  syncKindOnMount,
  type MountSyncDeps,
} from './nodeFileSync';
import type { FileKind } from '../canvas/nodeFiles';

// A stand-in for the diagram normaliser that shows it ran.
const normalize = (raw: unknown): DiagramDocument => ({ ...(raw as DiagramDocument), boxes: (raw as DiagramDocument).boxes ?? [], arrows: [] });

const WS = 'ws-a';

function harness(files: Record<string, string>) {
  const fake = createFakeShell(files);
  const replaced: Array<[FileKind, string, unknown]> = [];
  const logs: string[] = [];
  let gone = false;
  const deps: MountSyncDeps = {
    invoke: (name, args) => fake.api.invoke(name, args),
    isGone: () => gone,
    replace: (kind, nodeId, content) => void replaced.push([kind, nodeId, content]),
    normalize,
    logError: (text) => void logs.push(text),
  };
  return { fake, replaced, logs, deps, leave: () => (gone = true) };
}

const note = (id: string, content: string): NodeData => ({ id, kind: 'note', label: id, content });
const html = (id: string, content: string): NodeData => ({ id, kind: 'html', label: id, content });

describe('syncKindOnMount', () => {
  it.each([
    ['note', note, 'notes', '.md', 'nota'],
    ['html', html, 'html', '.html', 'html'],
  ] as const)('should write missing %s files, take differing ones and leave equal ones', async (kind, make, folder, ending, word) => {
    const h = harness({ [`${folder}/${WS}/same${ending}`]: 'igual', [`${folder}/${WS}/newer${ending}`]: 'do arquivo' });
    h.fake.override(`read_${kind}`, (args) => {
      if (args.nodeId === 'broken') throw 'sem acesso';
      return h.fake.files.get(`${folder}/${WS}/${args.nodeId}${ending}`) ?? null;
    });
    const stored = [make('missing', 'do documento'), make('broken', 'x'), make('newer', 'antigo'), make('same', 'igual'), { id: 'other', kind: 'text', label: 't', content: 'y' } as NodeData];
    await syncKindOnMount(kind, WS, stored, h.deps);
    expect(h.fake.files.get(`${folder}/${WS}/missing${ending}`)).toBe('do documento');
    expect(h.replaced).toEqual([[kind, 'newer', 'do arquivo']]);
    expect(h.logs).toEqual([`Erro hidratando ${word} broken:`]);
    expect(h.fake.callsOf(`read_${kind}`).map((call) => call.args?.nodeId)).toEqual(['missing', 'broken', 'newer', 'same']);
  });

  it('should log a failed migration write and go on with the walk', async () => {
    const h = harness({ [`notes/${WS}/b.md`]: 'novo' });
    h.fake.override('write_note', () => {
      throw 'disco cheio';
    });
    await syncKindOnMount('note', WS, [note('a', 'texto'), note('b', 'velho')], h.deps);
    await Promise.resolve();
    expect(h.logs).toEqual(['Erro migrar nota a:']);
    expect(h.replaced).toEqual([['note', 'b', 'novo']]);
  });

  it('should write a missing diagram file as 2-space JSON and always replace a readable one', async () => {
    const stored: DiagramDocument = { boxes: [{ id: 'a', text: 'A' }], arrows: [] };
    const h = harness({ [`diagrams/${WS}/d2.diagram.json`]: JSON.stringify(stored) });
    await syncKindOnMount('diagram', WS, [{ id: 'd1', kind: 'diagram', label: 'd', content: stored }, { id: 'd2', kind: 'diagram', label: 'e', content: stored }], h.deps);
    expect(h.fake.files.get(`diagrams/${WS}/d1.diagram.json`)).toBe(JSON.stringify(stored, null, 2));
    expect(h.replaced).toEqual([['diagram', 'd2', normalize(stored)]]);
  });

  it('should keep the stored diagram and log one line when the file is not JSON', async () => {
    const h = harness({ [`diagrams/${WS}/d1.diagram.json`]: '{ quebrado' });
    await syncKindOnMount('diagram', WS, [{ id: 'd1', kind: 'diagram', label: 'd', content: { boxes: [], arrows: [] } }], h.deps);
    expect(h.replaced).toEqual([]);
    expect(h.logs).toEqual(['Diagrama d1 com JSON invalido:']);
  });

  it('should await one read at a time and stop once the screen has gone', async () => {
    const h = harness({});
    let inFlight = 0;
    let most = 0;
    const resolvers: Array<() => void> = [];
    h.fake.override('read_note', () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      return new Promise((resolve) => resolvers.push(() => {
        inFlight -= 1;
        resolve('texto');
      }));
    });
    const walk = syncKindOnMount('note', WS, [note('a', 'texto'), note('b', 'texto'), note('c', 'texto')], h.deps);
    await vi.waitFor(() => expect(resolvers).toHaveLength(1));
    resolvers[0]();
    await vi.waitFor(() => expect(resolvers).toHaveLength(2));
    h.leave();
    resolvers[1]();
    await walk;
    expect(most).toBe(1);
    expect(h.fake.callsOf('read_note')).toHaveLength(2);
  });
});

describe('file change events', () => {
  it.each([
    [{ workspace_id: null, node_id: 'n', content: 'x' }, WS, true],
    [{ node_id: 'n', content: 'x' }, WS, true],
    [{ workspace_id: WS, node_id: 'n', content: 'x' }, WS, true],
    [{ workspace_id: 'ws-b', node_id: 'n', content: 'x' }, WS, false],
  ])('should apply %j to the screen of %s: %s', (payload, workspaceId, applies) => {
    const event = readFileChangedEvent(payload);
    expect(event).not.toBeNull();
    expect(changeAppliesTo(event!, workspaceId)).toBe(applies);
  });

  it.each([null, 'texto', { node_id: 1, content: 'x' }, { node_id: 'n' }, { workspace_id: 3, node_id: 'n', content: 'x' }])(
    'should refuse the payload %j',
    (payload) => expect(readFileChangedEvent(payload)).toBeNull(),
  );

  it('should replace content only for the node of the named kind', () => {
    const nodes = [toCanvasNode(note('n1', 'a'), { x: 0, y: 0 }), toCanvasNode(html('h1', '<p>'), { x: 0, y: 0 })];
    expect(replaceNodeContent(nodes, 'diagram', 'n1', { boxes: [], arrows: [] })).toBe(nodes);
    expect(replaceNodeContent(nodes, 'note', 'missing', 'b')).toBe(nodes);
    const next = replaceNodeContent(nodes, 'note', 'n1', 'b');
    expect(next[0].data.content).toBe('b');
    expect(next[1]).toBe(nodes[1]);
    expect(nodes[0].data.content).toBe('a');
  });

  it('should parse and normalise diagram text and pass other texts unchanged', () => {
    expect(contentFromFileText('note', '{', normalize)).toEqual({ ok: true, content: '{' });
    expect(contentFromFileText('diagram', '{"boxes":[]}', normalize)).toEqual({ ok: true, content: { boxes: [], arrows: [] } });
    expect(contentFromFileText('diagram', 'nope', normalize).ok).toBe(false);
  });
});
