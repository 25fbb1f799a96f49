// The page's only door to the desktop shell: typed wrappers over window.__NALVO_SHELL__.

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

/** What the desktop shell installs on the page before any script runs. */
export interface NalvoShellApi {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): Promise<Unlisten>;
  /** Tells the shell the page took in `count` more characters of terminal `id`'s output; no answer. */
  acknowledgeOutput(id: string, count: number): void;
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
