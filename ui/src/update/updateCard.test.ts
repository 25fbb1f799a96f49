import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AvailableUpdate, UpdateDownloadEvent } from '../shell/shell';
import { settle } from '../test/fakeShell';
import {
  UPDATE_CHECK_INTERVAL_MS,
  createUpdateCard,
  tallyDownload,
  type UpdateCardController,
  type UpdateCardState,
} from './updateCard';

/** One running download, driven by the test: report its events, then settle it. */
interface Download {
  report(event: UpdateDownloadEvent): void;
  finish(): void;
  failWith(error: unknown): void;
}

/** An offered update whose downloads the test drives; each call adds one to `downloads`. */
function fakeUpdate(version: string, downloads: Download[] = []): AvailableUpdate {
  return {
    version,
    downloadAndInstall: (onEvent) =>
      new Promise<void>((resolve, reject) => {
        downloads.push({ report: onEvent, finish: resolve, failWith: reject });
      }),
  };
}

describe('tallyDownload', () => {
  it('should turn download events into a whole percentage', () => {
    const cases: { name: string; events: UpdateDownloadEvent[]; shown: (number | null)[] }[] = [
      {
        name: 'with a size',
        events: [
          { event: 'Started', data: { contentLength: 1000 } },
          { event: 'Progress', data: { chunkLength: 125 } },
          { event: 'Progress', data: { chunkLength: 500 } },
          { event: 'Progress', data: { chunkLength: 375 } },
          { event: 'Finished' },
        ],
        shown: [0, 13, 63, 100, 100],
      },
      {
        name: 'without a size',
        events: [
          { event: 'Started', data: {} },
          { event: 'Progress', data: { chunkLength: 400 } },
          { event: 'Finished' },
        ],
        shown: [0, 0, 100],
      },
      {
        name: 'more bytes than announced',
        events: [
          { event: 'Started', data: { contentLength: 100 } },
          { event: 'Progress', data: { chunkLength: 90 } },
          { event: 'Progress', data: { chunkLength: 90 } },
        ],
        shown: [0, 90, 100],
      },
    ];
    for (const c of cases) {
      let tally = { received: 0, total: 0 };
      let progress: number | null = 0;
      const shown: (number | null)[] = [];
      for (const event of c.events) {
        ({ tally, progress } = tallyDownload(tally, progress, event));
        shown.push(progress);
      }
      expect(shown, c.name).toEqual(c.shown);
    }
  });
});

describe('createUpdateCard', () => {
  let offers: (AvailableUpdate | null | Error)[];
  let checks: number;
  let relaunch: ReturnType<typeof vi.fn<() => Promise<void>>>;
  let seen: UpdateCardState[];
  let card: UpdateCardController;
  let warn: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    offers = [];
    checks = 0;
    seen = [];
    relaunch = vi.fn(async () => undefined);
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    card = createUpdateCard(
      {
        check: async () => {
          checks += 1;
          const offer = offers.length > 1 ? offers.shift()! : offers[0] ?? null;
          if (offer instanceof Error) throw offer;
          return offer;
        },
        relaunch,
      },
      (state) => seen.push(state),
    );
  });

  afterEach(() => {
    card.stop();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const phase = () => card.getState().phase;
  const sixHours = async () => {
    vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS);
    await settle();
  };

  it('should check at start and every six hours, never showing a card when nothing is offered', async () => {
    card.start();
    await settle();
    expect(checks).toBe(1);
    vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS - 1);
    expect(checks).toBe(1);
    vi.advanceTimersByTime(1);
    await settle();
    expect(checks).toBe(2);
    await sixHours();
    expect(checks).toBe(3);
    expect(seen).toEqual([]);
    expect(phase()).toBe('hidden');
  });

  it('should show an offered update with its version', async () => {
    offers = [fakeUpdate('0.2.0')];
    card.start();
    await settle();
    expect(card.getState()).toMatchObject({ phase: 'available', version: '0.2.0', progress: null });
  });

  it('should hide on "Depois" until the next check, which shows the card again', async () => {
    offers = [fakeUpdate('0.2.0')];
    card.start();
    await settle();
    card.hide();
    expect(phase()).toBe('hidden');
    vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS - 1);
    await settle();
    expect(phase()).toBe('hidden');
    await sixHours();
    expect(phase()).toBe('available');
  });

  it('should log a failed check and change nothing', async () => {
    offers = [fakeUpdate('0.2.0'), new Error('rede fora')];
    card.start();
    await settle();
    const before = card.getState();
    await sixHours();
    expect(warn).toHaveBeenCalledWith('[updater] check falhou (ignorando):', new Error('rede fora'));
    expect(card.getState()).toBe(before);
  });

  it('should ignore answers that arrive after stop, and stop checking', async () => {
    let answer: (update: AvailableUpdate) => void = () => undefined;
    const late = createUpdateCard(
      { check: () => new Promise((resolve) => (answer = resolve)), relaunch },
      (state) => seen.push(state),
    );
    late.start();
    late.stop();
    answer(fakeUpdate('0.2.0'));
    await settle();
    expect(late.getState().phase).toBe('hidden');
    expect(seen).toEqual([]);
    card.start();
    card.stop();
    await sixHours();
    expect(checks).toBe(1);
  });

  it('should download, install and restart, showing progress on the way', async () => {
    const downloads: Download[] = [];
    offers = [fakeUpdate('0.2.0', downloads)];
    card.start();
    await settle();
    card.updateNow();
    expect(card.getState()).toMatchObject({ phase: 'downloading', progress: 0 });
    const report = downloads[0].report;
    report({ event: 'Started', data: { contentLength: 200 } });
    report({ event: 'Progress', data: { chunkLength: 50 } });
    expect(card.getState().progress).toBe(25);
    report({ event: 'Finished' });
    expect(card.getState().progress).toBe(100);
    expect(relaunch).not.toHaveBeenCalled();
    downloads[0].finish();
    await settle();
    expect(phase()).toBe('installing');
    expect(relaunch).toHaveBeenCalledTimes(1);
  });

  it('should show 0 % for a download without a size until it finishes', async () => {
    const downloads: Download[] = [];
    offers = [fakeUpdate('0.2.0', downloads)];
    card.start();
    await settle();
    card.updateNow();
    const report = downloads[0].report;
    report({ event: 'Started', data: {} });
    report({ event: 'Progress', data: { chunkLength: 4096 } });
    expect(card.getState().progress).toBe(0);
    report({ event: 'Finished' });
    expect(card.getState().progress).toBe(100);
  });

  it('should show the error phase when the download or the restart fails, and close it with "Fechar"', async () => {
    for (const failing of ['download', 'restart'] as const) {
      const downloads: Download[] = [];
      offers = [fakeUpdate('0.2.0', downloads)];
      relaunch.mockImplementation(async () => {
        if (failing === 'restart') throw 'falhou reiniciar';
      });
      card.stop();
      card = createUpdateCard({ check: async () => offers[0] as AvailableUpdate, relaunch }, () => undefined);
      card.start();
      await settle();
      card.updateNow();
      if (failing === 'download') downloads[0].failWith('assinatura do pacote de atualização não confere');
      else downloads[0].finish();
      await settle();
      expect(phase(), failing).toBe('error');
      expect(error).toHaveBeenCalledWith(
        '[updater] falha ao atualizar:',
        failing === 'download' ? 'assinatura do pacote de atualização não confere' : 'falhou reiniciar',
      );
      card.hide();
      expect(phase(), failing).toBe('hidden');
    }
  });

  it('should keep the phase and the running download when a later check offers another update', async () => {
    const first: Download[] = [];
    const second: Download[] = [];
    offers = [fakeUpdate('0.2.0', first), fakeUpdate('0.3.0', second)];
    card.start();
    await settle();
    card.updateNow();
    await sixHours();
    expect(card.getState()).toMatchObject({ phase: 'downloading', version: '0.3.0' });
    expect(card.getState().update?.version).toBe('0.3.0');
    first[0].report({ event: 'Finished' });
    first[0].finish();
    await settle();
    expect(phase()).toBe('installing');
    expect(second).toEqual([]);
  });

  it('should do nothing on "Atualizar agora" without an offered update, or twice', async () => {
    const downloads: Download[] = [];
    card.start();
    await settle();
    card.updateNow();
    expect(phase()).toBe('hidden');
    offers = [fakeUpdate('0.2.0', downloads)];
    await sixHours();
    card.updateNow();
    card.updateNow();
    expect(downloads).toHaveLength(1);
  });
});
