// @vitest-environment jsdom
import { act, cleanup, render, screen, within } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { SAVE_DELAY_MS } from '../workspace/documentSaver';
import { NOT_SAVED_TEXT } from '../workspace/NotSavedNotice';
import type { WorkspaceHandle } from '../workspace/useWorkspace';
import { emptyDocumentState } from '../workspace/workspaceDocument';
import type { WorkspacesHandle } from '../workspaces/useWorkspaces';
import { WorkspaceScreen } from './WorkspaceScreen';

// The canvas stands in as one change made by the user as soon as it is shown.
vi.mock('../canvas/CanvasScreen', () => ({
  CanvasScreen: ({ workspace }: { workspace: WorkspaceHandle }) => {
    useEffect(() => workspace.save(emptyDocumentState()), [workspace]);
    return <div>canvas</div>;
  },
}));

const refuse = (text: string) => () => {
  throw text;
};

async function openWorkspace(fake: FakeShell) {
  render(<WorkspaceScreen workspaces={{} as WorkspacesHandle} workspaceId="ws-a" />);
  await act(settle);
  await act(async () => {
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    await settle();
  });
  return fake;
}

describe('WorkspaceScreen', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ['error', 'warn', 'info'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });
  afterEach(async () => {
    cleanup();
    await settle(); // the unmount's flush answers before the console is restored
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    ['a file the store could neither read nor keep a copy of', (fake: FakeShell) => {
      fake.override('read_workspace', refuse('Falha ao ler workspace ws-a: Is a directory'));
      fake.override('write_workspace', refuse('Falha ao escrever workspace ws-a: Is a directory'));
    }],
    ['an unusable file whose copy could not be kept', (fake: FakeShell) => {
      fake.files.set('workspaces/ws-a.json', '{broken');
      fake.override('write_agent_file', refuse('criar dir do agent file: negado'));
    }],
  ])('should show over the canvas that the workspace is not being saved for %s', async (_case, arrange) => {
    const fake = installFakeShell();
    arrange(fake);
    await openWorkspace(fake);
    expect(screen.getByText('canvas')).toBeTruthy();
    expect(within(screen.getByRole('alert')).getByText(NOT_SAVED_TEXT)).toBeTruthy();
  });

  it.each([
    ['a file the store could not read but kept beside it', (fake: FakeShell) => {
      fake.override('read_workspace', refuse('Falha ao ler workspace ws-a: stream did not contain valid UTF-8'));
    }],
    ['an unusable file whose copy was kept', (fake: FakeShell) => void fake.files.set('workspaces/ws-a.json', '{broken')],
    ['a readable file', (fake: FakeShell) => void fake.files.set('workspaces/ws-a.json', '{"nodes":[],"edges":[]}')],
  ])('should save and show no notice for %s', async (_case, arrange) => {
    const fake = installFakeShell();
    arrange(fake);
    await openWorkspace(fake);
    expect(fake.callsOf('write_workspace')).toHaveLength(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('WorkspaceScreen with nodes the canvas cannot show', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(async () => {
    cleanup();
    await settle();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('should write a node without a position back with every save and log it', async () => {
    const unplaced = { data: { id: 'note-9', kind: 'note', label: 'nota-9', content: 'guardada' }, size: { width: 480, height: 320 } };
    const fake = installFakeShell({ 'workspaces/ws-a.json': JSON.stringify({ version: 1, nodes: [unplaced], edges: [] }) });
    await openWorkspace(fake);
    const written = fake.callsOf('write_workspace').map((call) => JSON.parse(call.args!.content as string));
    expect(written.map((document) => document.nodes)).toEqual([[unplaced]]);
    expect(console.warn).toHaveBeenCalledWith('[useWorkspace:ws-a] node sem posição mantido no arquivo sem ser exibido: nodes[0] note-9');
  });
});
