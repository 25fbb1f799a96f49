// The new-workspace dialog: a name and an optional repository folder.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { dialog } from '../shell/shell';
import { Dialog } from '../ui/Dialog';
import { BLANK_WORKSPACE_NAME, stripWrappingQuotes } from './workspaceIndex';

interface NewWorkspaceDialogProps {
  workspaceCount: number;
  onCancel(): void;
  onCreate(name: string, defaultCwd: string | undefined): void;
}

export function NewWorkspaceDialog({ workspaceCount, onCancel, onCreate }: NewWorkspaceDialogProps) {
  const [name, setName] = useState(`Workspace ${workspaceCount + 1}`);
  const [folder, setFolder] = useState('');
  const nameField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    nameField.current?.focus();
    nameField.current?.select();
  }, []);

  const confirm = () => {
    const trimmedName = name.trim();
    const trimmedFolder = folder.trim();
    onCreate(trimmedName === '' ? BLANK_WORKSPACE_NAME : trimmedName, trimmedFolder === '' ? undefined : trimmedFolder);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      confirm();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    }
  };

  const browse = () => {
    dialog
      .openFolder({ title: 'Selecione a pasta do repositório' })
      .then((chosen) => {
        if (typeof chosen === 'string') setFolder(chosen);
      })
      .catch((error) => console.error('Erro ao abrir seletor de pasta:', error));
  };

  return (
    <Dialog title="Novo workspace" onCancel={onCancel}>
      <label className="dialog-field">
        <span className="dialog-label">Nome do workspace</span>
        <input
          ref={nameField}
          className="dialog-input"
          placeholder="Ex: Projeto X"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </label>
      <div className="dialog-field">
        <span className="dialog-label">
          Pasta do repositório<span className="dialog-hint"> (opcional — novos terminais já abrem aqui)</span>
        </span>
        <div className="dialog-row">
          <input
            className="dialog-input"
            aria-label="Pasta do repositório"
            placeholder="Ex: ~/Projetos/meu-repo"
            value={folder}
            onChange={(event) => setFolder(stripWrappingQuotes(event.target.value))}
            onKeyDown={onKeyDown}
          />
          <button type="button" className="btn-secondary" title="Navegar pastas do computador" onClick={browse}>
            Procurar
          </button>
        </div>
      </div>
      <div className="dialog-actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn-primary" onClick={confirm}>
          Criar
        </button>
      </div>
    </Dialog>
  );
}
