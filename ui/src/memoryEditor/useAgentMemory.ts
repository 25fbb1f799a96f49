// Loads one agent's four memory texts, writes each slot 400 ms after its last change, and takes in the agent's own edits.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { AgentMemory } from '../memory/agentMemory';
import { invoke, listen, type Unlisten } from '../shell/shell';
import { memoryChangeFor, readAgentMemory } from './memoryEvents';
import { emptyMemory, type MemorySlotKey } from './memorySlots';
import { MemorySlotWrites } from './memoryWrites';

export interface AgentMemoryHandle {
  files: AgentMemory;
  loading: boolean;
  setSlot(slot: MemorySlotKey, text: string): void;
}

function slotWrites(workspaceId: string, nodeId: string): MemorySlotWrites {
  const write = (slot: MemorySlotKey, content: string) => invoke('write_memory', { workspaceId, nodeId, slot, content });
  return new MemorySlotWrites(
    (slot, content) => {
      write(slot, content).catch((error) => console.error(`write_memory[${slot}]:`, error));
    },
    // At close nothing is left to show a failure to.
    (slot, content) => {
      write(slot, content).catch(() => {});
    },
  );
}

export function useAgentMemory(workspaceId: string | null, nodeId: string): AgentMemoryHandle {
  const [files, setFiles] = useState<AgentMemory>(emptyMemory);
  const [loading, setLoading] = useState(workspaceId !== null);
  const writes = useRef<MemorySlotWrites | null>(null);

  useEffect(() => {
    let live = true;
    const current = workspaceId === null ? null : slotWrites(workspaceId, nodeId);
    writes.current = current;

    if (workspaceId === null) {
      setLoading(false);
    } else {
      setLoading(true);
      invoke('read_memory', { workspaceId, nodeId }).then(
        (answer) => {
          if (!live) return;
          setFiles(readAgentMemory(answer));
          setLoading(false);
        },
        (error) => {
          if (!live) return;
          console.error('read_memory:', error);
          setLoading(false);
        },
      );
    }

    let unlisten: Unlisten | null = null;
    listen('memory-changed', (event) => {
      if (!live) return;
      const change = memoryChangeFor(event.payload, workspaceId, nodeId);
      if (change) setFiles((previous) => ({ ...previous, [change.slot]: change.content }));
    }).then(
      (stop) => {
        if (live) unlisten = stop;
        else stop();
      },
      (error) => console.error('listen memory-changed:', error),
    );

    return () => {
      live = false;
      current?.flushAll();
      if (writes.current === current) writes.current = null;
      unlisten?.();
    };
  }, [workspaceId, nodeId]);

  const setSlot = useCallback(
    (slot: MemorySlotKey, text: string) => {
      setFiles((previous) => (previous[slot] === text ? previous : { ...previous, [slot]: text }));
      if (workspaceId === null) return;
      writes.current?.schedule(slot, text);
    },
    [workspaceId],
  );

  return { files, loading, setSlot };
}
