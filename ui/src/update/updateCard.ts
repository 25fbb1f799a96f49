// The update card's rules: when to check, which phase follows which, and how download events become a percentage.
import type { AvailableUpdate, UpdateDownloadEvent } from '../shell/shell';

export type UpdatePhase = 'hidden' | 'available' | 'downloading' | 'installing' | 'error';

export interface UpdateCardState {
  phase: UpdatePhase;
  /** Version of the offered update. */
  version: string;
  /** Whole percent from 0 to 100, or null before a download starts. */
  progress: number | null;
  update: AvailableUpdate | null;
}

export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

export const initialUpdateCardState: UpdateCardState = { phase: 'hidden', version: '', progress: null, update: null };

/** A check found an update: keep the newest handle; only a hidden card changes phase. */
export function offerUpdate(state: UpdateCardState, update: AvailableUpdate): UpdateCardState {
  return { ...state, update, version: update.version, phase: state.phase === 'hidden' ? 'available' : state.phase };
}

/** "Depois" and "Fechar": hide until the next check offers the update again. */
export function hideCard(state: UpdateCardState): UpdateCardState {
  return { ...state, phase: 'hidden' };
}

/** Bytes seen so far of one download. */
export interface DownloadTally {
  received: number;
  total: number;
}

/** Applies one download event: the new tally and the percentage to show. */
export function tallyDownload(
  tally: DownloadTally,
  progress: number | null,
  event: UpdateDownloadEvent,
): { tally: DownloadTally; progress: number | null } {
  switch (event.event) {
    case 'Started':
      return { tally: { received: tally.received, total: event.data.contentLength ?? 0 }, progress };
    case 'Progress': {
      const received = tally.received + event.data.chunkLength;
      const next = tally.total > 0 ? Math.min(100, Math.round((received / tally.total) * 100)) : progress;
      return { tally: { received, total: tally.total }, progress: next };
    }
    case 'Finished':
      return { tally, progress: 100 };
  }
}

export interface UpdateServices {
  check(): Promise<AvailableUpdate | null>;
  relaunch(): Promise<void>;
}

export interface UpdateCardController {
  getState(): UpdateCardState;
  /** Checks now and then every six hours, until stop. */
  start(): void;
  /** Stops the periodic check; answers that arrive later change nothing. */
  stop(): void;
  /** "Atualizar agora": downloads, installs and restarts with the offered update. */
  updateNow(): void;
  /** "Depois" and "Fechar". */
  hide(): void;
}

/** The card's state machine over the shell's updater and process restart. */
export function createUpdateCard(services: UpdateServices, onChange: (state: UpdateCardState) => void): UpdateCardController {
  let state = initialUpdateCardState;
  let running = false;
  let timer: ReturnType<typeof setInterval> | undefined;
  const set = (next: UpdateCardState) => {
    if (!running) return;
    state = next;
    onChange(state);
  };

  const check = () => {
    services.check().then(
      (update) => {
        if (running && update) set(offerUpdate(state, update));
      },
      (error) => {
        if (running) console.warn('[updater] check falhou (ignorando):', error);
      },
    );
  };

  const updateNow = async () => {
    const update = state.update;
    if (!update || state.phase !== 'available') return;
    let tally: DownloadTally = { received: 0, total: 0 };
    set({ ...state, phase: 'downloading', progress: 0 });
    try {
      await update.downloadAndInstall((event) => {
        const next = tallyDownload(tally, state.progress, event);
        tally = next.tally;
        if (next.progress !== state.progress) set({ ...state, progress: next.progress });
      });
      set({ ...state, phase: 'installing' });
      await services.relaunch();
    } catch (error) {
      console.error('[updater] falha ao atualizar:', error);
      set({ ...state, phase: 'error' });
    }
  };

  return {
    getState: () => state,
    start: () => {
      if (running) return;
      running = true;
      check();
      timer = setInterval(check, UPDATE_CHECK_INTERVAL_MS);
    },
    stop: () => {
      running = false;
      if (timer !== undefined) clearInterval(timer);
      timer = undefined;
    },
    updateNow: () => void updateNow(),
    hide: () => {
      if (state.phase === 'available' || state.phase === 'error') set(hideCard(state));
    },
  };
}
