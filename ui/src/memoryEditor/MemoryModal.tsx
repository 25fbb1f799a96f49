// The memory dialog of one agent terminal: four slot tabs, the slot editor and the "Memória ativa" switch.
import { useState } from 'react';
import { Icon } from '../ui/Icon';
import { MemoryEditor } from './MemoryEditor';
import { isSlotFilled, MEMORY_SLOT_TABLE, memorySlot, type MemorySlotKey } from './memorySlots';
import { useAgentMemory } from './useAgentMemory';
import './memoryEditor.css';

export interface MemoryModalProps {
  workspaceId: string | null;
  nodeId: string;
  agentName: string;
  enabled: boolean;
  onToggleEnabled(): void;
  onClose(): void;
}

export function MemoryModal({ workspaceId, nodeId, agentName, enabled, onToggleEnabled, onClose }: MemoryModalProps) {
  const { files, loading, setSlot } = useAgentMemory(workspaceId, nodeId);
  const [active, setActive] = useState<MemorySlotKey>('memory');

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="dialog memory-modal" role="dialog" aria-modal="true" aria-label={`Memória de ${agentName}`}>
        <div className="memory-modal-header">
          <Icon name="memory" className="memory-modal-icon" />
          <h2 className="memory-modal-title">
            Memória — <b>{agentName}</b>
          </h2>
          <label className="memory-toggle" title="Quando desligada, a memória não é carregada no agente nem atualizada">
            <input type="checkbox" checked={enabled} onChange={onToggleEnabled} />
            <span>Memória ativa</span>
          </label>
          <button type="button" className="memory-modal-close" title="Fechar" aria-label="Fechar" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="memory-tabs" role="tablist">
          {MEMORY_SLOT_TABLE.map((slot) => (
            <button
              key={slot.key}
              type="button"
              role="tab"
              aria-selected={slot.key === active}
              className={`memory-tab${slot.key === active ? ' active' : ''}${isSlotFilled(files[slot.key]) ? ' filled' : ''}`}
              title={slot.hint}
              onClick={() => setActive(slot.key)}
            >
              {slot.label}
            </button>
          ))}
        </div>
        <p className="memory-slot-hint">{memorySlot(active).hint}</p>
        <div className="memory-editor-body nowheel">
          {loading ? (
            <p className="memory-loading">Carregando memória…</p>
          ) : (
            <MemoryEditor key={active} content={files[active]} onChange={(text) => setSlot(active, text)} />
          )}
        </div>
        {!enabled && <p className="memory-disabled-note">Memória desligada — não será carregada neste agente quando ele abrir.</p>}
      </div>
    </div>
  );
}
