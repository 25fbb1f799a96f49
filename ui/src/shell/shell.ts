// The page's only door to the desktop shell: typed wrappers over window.__NALVO_SHELL__.

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

/** What the desktop shell installs on the page before any script runs. */
export interface NalvoShellApi {
  /** Whether the shell composes the page by the CPU; absent in shells that do not say. */
  softwareRendering?: boolean;
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): Promise<Unlisten>;
  /** Tells the shell the page took in `count` more characters of terminal `id`'s output; no answer. */
  acknowledgeOutput(id: string, count: number): void;
  /** Runs `flush` when the shell is about to close the window; the shell waits, bounded, for what it answers. */
  onClosing?(flush: () => unknown): Unlisten;
  /** Tells the shell whether the page draws terminal `id`'s view; no answer. */
  outputDrawn(id: string, drawn: boolean): void;
  clipboard: {
    readText(): Promise<string>;
    writeText(text: string): Promise<void>;
  };
  dialog: {
    openFolder(options: { title: string }): Promise<string | null>;
  };
  opener: {
    openUrl(url: string): Promise<void>;
    revealItemInDir(path: string): Promise<void>;
  };
  process: {
    relaunch(): Promise<void>;
  };
  updater: {
    /** The update the feed offers, or null; a later downloadAndInstall installs this one. */
    check(): Promise<{ version: string } | null>;
    /** Downloads, verifies and installs the last offered update, reporting progress. */
    downloadAndInstall(onEvent: (event: UpdateDownloadEvent) => void): Promise<void>;
  };
}

/** Progress of an update download, in the order the shell reports it. */
export type UpdateDownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** An offered update: its version and the call that installs it. */
export interface AvailableUpdate {
  version: string;
  downloadAndInstall(onEvent: (event: UpdateDownloadEvent) => void): Promise<void>;
}

declare global {
  interface Window {
    __NALVO_SHELL__?: NalvoShellApi;
  }
}

const MISSING_SHELL = 'shell indisponível';

function shell(): NalvoShellApi {
  const api = typeof window === 'undefined' ? undefined : window.__NALVO_SHELL__;
  if (!api) throw MISSING_SHELL;
  return api;
}

/** Calls a named command; rejects with the command's error text. */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return shell().invoke(name, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Subscribes to a shell event; resolves to the function that unsubscribes. */
export function listen<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): Promise<Unlisten> {
  try {
    return shell().listen(event, handler as (e: ShellEvent) => void);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Acknowledges terminal output the page has taken in (parsed, or dropped undrawn); paces the terminal's program. */
export function acknowledgeOutput(id: string, count: number): void {
  const api = typeof window === 'undefined' ? undefined : window.__NALVO_SHELL__;
  api?.acknowledgeOutput(id, count);
}

/** Whether the page is drawn by the CPU, where the theme leaves out its costliest effects. */
export function softwareRendering(): boolean {
  const api = typeof window === 'undefined' ? undefined : window.__NALVO_SHELL__;
  return api?.softwareRendering === true;
}

/**
 * Runs `flush` before the window closes (its close button, a restart, an update): what it sends then, and the
 * promise it answers, are awaited by the shell for a bounded time. Answers the function that undoes it.
 */
export function whenShellCloses(flush: () => unknown): Unlisten {
  const api = typeof window === 'undefined' ? undefined : window.__NALVO_SHELL__;
  return api?.onClosing?.(flush) ?? (() => {});
}

/** Whether the page draws terminal `id`'s view: the output of one it does not draw never waits for the page. */
export function reportOutputDrawn(id: string, drawn: boolean): void {
  const api = typeof window === 'undefined' ? undefined : window.__NALVO_SHELL__;
  api?.outputDrawn(id, drawn);
}

/** The payload of "pty-output": one chunk of a terminal's output. */
export interface PtyOutputEvent {
  id: string;
  data: string;
}

/** Where one terminal's output goes, and what is done when the shell kept some of it back. */
interface TerminalRoute {
  output: (data: string) => void;
  skipped: () => void;
}

/** Terminal output by terminal id, over one "pty-output" and one "pty-output-skipped" listener per shell. */
interface TerminalRoutes {
  handlers: Map<string, TerminalRoute>;
  listening: Promise<unknown>;
}

const terminalRoutes = new WeakMap<NalvoShellApi, TerminalRoutes>();

function routesOf(api: NalvoShellApi): TerminalRoutes {
  const known = terminalRoutes.get(api);
  if (known) return known;
  const handlers = new Map<string, TerminalRoute>();
  // A terminal nobody shows (another workspace's) never holds its program back: its output is taken in at once.
  const output = api.listen('pty-output', (event) => {
    const { id, data } = event.payload as PtyOutputEvent;
    const route = handlers.get(id);
    if (route) route.output(data);
    else api.acknowledgeOutput(id, data.length);
  });
  // Output the shell kept in the session's scrollback only, since the view was not drawn.
  const skipped = api.listen('pty-output-skipped', (event) => {
    handlers.get((event.payload as { id: string }).id)?.skipped();
  });
  const listening = Promise.all([output, skipped]);
  const routes = { handlers, listening };
  terminalRoutes.set(api, routes);
  listening.catch(() => terminalRoutes.delete(api));
  return routes;
}

/**
 * Sends terminal `id`'s output to `handler`, which then owes its acknowledgement (see acknowledgeOutput), and calls
 * `skipped` when the shell kept some back in the scrollback; resolves once the shell's events reach it, to the
 * function that stops it. One handler per terminal: a newer one replaces it.
 */
export function listenTerminalOutput(id: string, handler: (data: string) => void, skipped: () => void = () => {}): Promise<Unlisten> {
  let routes: TerminalRoutes;
  try {
    routes = routesOf(shell());
  } catch (error) {
    return Promise.reject(error);
  }
  const route = { output: handler, skipped };
  routes.handlers.set(id, route);
  return routes.listening.then(
    () => () => {
      if (routes.handlers.get(id) === route) routes.handlers.delete(id);
    },
    (error) => {
      if (routes.handlers.get(id) === route) routes.handlers.delete(id);
      throw error;
    },
  );
}

export const clipboard = {
  readText: (): Promise<string> => shell().clipboard.readText(),
  writeText: (text: string): Promise<void> => shell().clipboard.writeText(text),
};

export const dialog = {
  openFolder: (options: { title: string }): Promise<string | null> => shell().dialog.openFolder(options),
};

export const opener = {
  openUrl: (url: string): Promise<void> => shell().opener.openUrl(url),
  revealItemInDir: (path: string): Promise<void> => shell().opener.revealItemInDir(path),
};

export const appProcess = {
  relaunch: (): Promise<void> => shell().process.relaunch(),
};

export const updater = {
  check: async (): Promise<AvailableUpdate | null> => {
    const offered = await shell().updater.check();
    if (!offered) return null;
    return {
      version: offered.version,
      downloadAndInstall: (onEvent) => shell().updater.downloadAndInstall(onEvent),
    };
  },
};
