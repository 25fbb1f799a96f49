// Asks before removing an agent terminal that has memory; the memory goes with the node.
import { Dialog } from '../ui/Dialog';
import { memoryFolderText, type MemoryConfirmation } from './removal';

interface MemoryRemovalDialogProps {
  confirmation: MemoryConfirmation;
  workspaceId: string | null;
  onCancel(): void;
  onConfirm(): void;
}

export function MemoryRemovalDialog({ confirmation, workspaceId, onCancel, onConfirm }: MemoryRemovalDialogProps) {
  return (
    <Dialog title="Excluir agente com memória" onCancel={onCancel}>
      <p className="dialog-text">
        O agente <b>{confirmation.label}</b> já acumulou memória. Ao excluí-lo, essa memória será apagada junto.
      </p>
      <p className="dialog-muted">Se quiser guardar, copie a pasta antes de excluir:</p>
      <code className="dialog-code">{memoryFolderText(workspaceId, confirmation.nodeId)}</code>
      <div className="dialog-actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn-danger" onClick={onConfirm}>
          Excluir mesmo assim
        </button>
      </div>
    </Dialog>
  );
}
