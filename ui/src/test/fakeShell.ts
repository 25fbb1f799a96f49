// An in-memory stand-in for the desktop shell: records every call and keeps the store's files in a map.
import type { NalvoShellApi, ShellEvent, Unlisten, UpdateDownloadEvent } from '../shell/shell';

export interface RecordedCall {
  name: string;
  args: Record<string, unknown> | undefined;
}

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  api: NalvoShellApi;
  /** Files of the data folder, by path relative to it ("workspaces/index.json"). */
  files: Map<string, string>;
  calls: RecordedCall[];
  callsOf(name: string): RecordedCall[];
  /** Replaces a command's behaviour; a thrown value becomes the rejection. */
  override(name: string, handler: Handler): void;
  /** Delivers an event to the page's listeners. */
  emit(event: string, payload: unknown): void;
  openedUrls: string[];
  clipboardText: string;
  folderChoice: string | null;
  /** What the updater's check answers; null: no update offered. */
  updateOffer: { version: string } | null;
  /** Events the download reports, in order, before it settles. */
  updateEvents: UpdateDownloadEvent[];
  /** When set, the download rejects with it after reporting the events. */
  updateFailure: unknown;
  updateChecks: number;
  relaunches: number;
  /** Characters of terminal output acknowledged so far, by terminal id. */
  acknowledged: Map<string, number>;
  /** Each drawing notice in order: [terminal id, whether drawn]. */
  drawn: Array<[string, boolean]>;
}

const text = (args: Record<string, unknown>, key: string): string => {
  const value = args[key];
  if (typeof value !== 'string') throw `argumento ${key} inválido`;
  return value;
};

/** Builds a fake whose commands behave like the store's, over the `files` map. */
export function createFakeShell(initialFiles: Record<string, string> = {}): FakeShell {
  const files = new Map(Object.entries(initialFiles));
  const calls: RecordedCall[] = [];
  const overrides = new Map<string, Handler>();
  const listeners = new Map<string, Set<(e: ShellEvent) => void>>();
  const read = (path: string) => (files.has(path) ? files.get(path)! : null);
  const remove = (prefix: string) => {
    for (const key of [...files.keys()]) if (key.startsWith(prefix)) files.delete(key);
  };
  const documentCommands = (kind: string, folder: string, ending: string): Record<string, Handler> => ({
    [`write_${kind}`]: (a) => void files.set(`${folder}/${text(a, 'workspaceId')}/${text(a, 'nodeId')}${ending}`, text(a, 'content')),
    [`read_${kind}`]: (a) => read(`${folder}/${text(a, 'workspaceId')}/${text(a, 'nodeId')}${ending}`),
    [`delete_${kind}`]: (a) => void files.delete(`${folder}/${text(a, 'workspaceId')}/${text(a, 'nodeId')}${ending}`),
  });
  const memorySlots = ['memory', 'project', 'feedback', 'user'];
  const memoryFileNames: Record<string, string> = {
    memory: 'MEMORY.md',
    project: 'project.md',
    feedback: 'feedback.md',
    user: 'user.md',
  };
  const commands: Record<string, Handler> = {
    list_workspaces: () => read('workspaces/index.json'),
    write_workspace_index: (a) => void files.set('workspaces/index.json', text(a, 'content')),
    read_workspace: (a) => read(`workspaces/${text(a, 'id')}.json`),
    write_workspace: (a) => void files.set(`workspaces/${text(a, 'id')}.json`, text(a, 'content')),
    delete_workspace_file: (a) => void files.delete(`workspaces/${text(a, 'id')}.json`),
    delete_workspace_data: (a) => {
      const id = text(a, 'workspaceId');
      for (const folder of ['memory', 'notes', 'sessions']) remove(`${folder}/${id}/`);
    },
    read_legacy_workspace: () => read('workspace.json'),
    archive_legacy_workspace: () => {
      const legacy = read('workspace.json');
      if (legacy === null) return null;
      files.set('workspace.json.migrated', legacy);
      files.delete('workspace.json');
      return null;
    },
    read_profiles: () => read('profiles.json'),
    write_profiles: (a) => void files.set('profiles.json', text(a, 'content')),
    write_agent_file: (a) => void files.set(text(a, 'relPath'), text(a, 'content')),
    close_workspace_ptys: () => 0,
    close_pty: () => null,
    sync_graph: () => null,
    read_memory: (a) => {
      const base = `memory/${text(a, 'workspaceId')}/${text(a, 'nodeId')}/`;
      return Object.fromEntries(memorySlots.map((slot) => [slot, read(base + memoryFileNames[slot]) ?? '']));
    },
    write_memory: (a) =>
      void files.set(
        `memory/${text(a, 'workspaceId')}/${text(a, 'nodeId')}/${memoryFileNames[text(a, 'slot')] ?? text(a, 'slot')}`,
        text(a, 'content'),
      ),
    delete_memory: (a) => remove(`memory/${text(a, 'workspaceId')}/${text(a, 'nodeId')}/`),
    memory_dir_path: (a) => `/home/user/.nalvo/memory/${text(a, 'workspaceId')}/${text(a, 'nodeId')}`,
    list_agent_names: () => [],
    ensure_pty: () => ({ reattached: false, scrollback: '' }),
    write_pty: () => null,
    resize_pty: () => null,
    open_browser_overlay: () => null,
    close_browser_overlay: () => null,
    ...documentCommands('note', 'notes', '.md'),
    ...documentCommands('diagram', 'diagrams', '.diagram.json'),
    ...documentCommands('html', 'html', '.html'),
  };

  const fake: FakeShell = {
    files,
    calls,
    openedUrls: [],
    clipboardText: '',
    folderChoice: null,
    updateOffer: null,
    updateEvents: [],
    updateFailure: undefined,
    updateChecks: 0,
    relaunches: 0,
    acknowledged: new Map(),
    drawn: [],
    callsOf: (name) => calls.filter((call) => call.name === name),
    override: (name, handler) => void overrides.set(name, handler),
    emit: (event, payload) => {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
    api: {
      invoke: async (name, args) => {
        calls.push({ name, args });
        const handler = overrides.get(name) ?? commands[name];
        if (!handler) throw `comando ${name} não encontrado`;
        const result = handler(args ?? {});
        return result === undefined ? null : result;
      },
      listen: async (event, handler): Promise<Unlisten> => {
        const set = listeners.get(event) ?? new Set();
        set.add(handler);
        listeners.set(event, set);
        return () => void set.delete(handler);
      },
      acknowledgeOutput: (id, count) => void fake.acknowledged.set(id, (fake.acknowledged.get(id) ?? 0) + count),
      outputDrawn: (id, drawn) => void fake.drawn.push([id, drawn]),
      clipboard: {
        readText: async () => fake.clipboardText,
        writeText: async (value) => void (fake.clipboardText = value),
      },
      dialog: { openFolder: async () => fake.folderChoice },
      opener: {
        openUrl: async (url) => void fake.openedUrls.push(url),
        revealItemInDir: async () => undefined,
      },
      process: { relaunch: async () => void (fake.relaunches += 1) },
      updater: {
        check: async () => {
          fake.updateChecks += 1;
          return fake.updateOffer;
        },
        downloadAndInstall: async (onEvent) => {
          for (const event of fake.updateEvents) onEvent(event);
          if (fake.updateFailure !== undefined) throw fake.updateFailure;
        },
      },
    },
  };
  return fake;
}

/** Installs a fresh fake as the page's shell and returns it. */
export function installFakeShell(initialFiles: Record<string, string> = {}): FakeShell {
  const fake = createFakeShell(initialFiles);
  const target = globalThis as unknown as { window?: { __NALVO_SHELL__?: NalvoShellApi } };
  if (!target.window) target.window = globalThis as unknown as { __NALVO_SHELL__?: NalvoShellApi };
  target.window.__NALVO_SHELL__ = fake.api;
  return fake;
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
}
