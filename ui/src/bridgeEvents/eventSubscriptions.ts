// Shell event listeners that live exactly as long as their owner, even when registration finishes late.
import { listen, type Unlisten } from '../shell/shell';

export type EventHandlers = Record<string, (payload: unknown) => void>;

type ListenFunction = (event: string, handler: (e: { payload: unknown }) => void) => Promise<Unlisten>;

/** Registers one listener per event; the returned function removes them, also those still registering. */
export function listenWhileMounted(handlers: EventHandlers, listenTo: ListenFunction = listen): () => void {
  let disposed = false;
  const unlistens: Unlisten[] = [];
  for (const [event, handler] of Object.entries(handlers)) {
    listenTo(event, (e) => {
      if (!disposed) handler(e.payload);
    }).then(
      (unlisten) => {
        if (disposed) unlisten();
        else unlistens.push(unlisten);
      },
      (error) => console.error(`Erro listen ${event}:`, error),
    );
  }
  return () => {
    disposed = true;
    for (const unlisten of unlistens.splice(0)) unlisten();
  };
}
