// Confirms the removal of a workspace and everything in it.
import { Dialog } from '../ui/Dialog';

interface DeleteWorkspaceDialogProps {
  name: string;
  onCancel(): void;
  onConfirm(): void;
}

export function DeleteWorkspaceDialog({ name, onCancel, onConfirm }: DeleteWorkspaceDialogProps) {
  return (
    <Dialog title="Excluir workspace" onCancel={onCancel}>
      <p className="dialog-text">
        Tem certeza que deseja excluir <b>{name}</b>?
      </p>
      <p className="dialog-muted">
        Todos os terminais, notas e conexões deste workspace serão removidos permanentemente. Esta ação não pode ser desfeita.
      </p>
      <div className="dialog-actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn-danger" onClick={onConfirm}>
          Excluir
        </button>
      </div>
    </Dialog>
  );
}
