// The sidebar's workspace section: search, switch, rename and delete; one letter each when collapsed.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../ui/Icon';
import { filterWorkspaces, workspaceInitial, type WorkspaceIndexEntry } from './workspaceIndex';
import type { WorkspacesHandle } from './useWorkspaces';

interface WorkspaceListProps {
  workspaces: WorkspacesHandle;
  expanded: boolean;
  onNewWorkspace(): void;
  onDeleteWorkspace(entry: WorkspaceIndexEntry): void;
  onImportHarness(): void;
}

function RenameField({ entry, onDone }: { entry: WorkspaceIndexEntry; onDone(name: string | null): void }) {
  const [value, setValue] = useState(entry.name);
  const field = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useEffect(() => field.current?.focus(), []);
  const finish = (name: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onDone(name);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter') finish(value);
    else if (event.key === 'Escape') finish(null);
  };
  return (
    <input
      ref={field}
      className="ws-rename-input"
      aria-label="Nome do workspace"
      value={value}
      onChange={(event) => setValue(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => finish(value)}
    />
  );
}

export function WorkspaceList({ workspaces, expanded, onNewWorkspace, onDeleteWorkspace, onImportHarness }: WorkspaceListProps) {
  const [search, setSearch] = useState('');
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const entries = workspaces.index?.workspaces ?? [];
  const activeId = workspaces.activeId;

  if (!expanded) {
    return (
      <div className="sidebar-section ws-dots">
        {entries.map((entry) => (
          <button
            key={entry.id}
            type="button"
            className={`ws-dot${entry.id === activeId ? ' active' : ''}`}
            title={entry.name}
            onClick={() => workspaces.switchTo(entry.id)}
          >
            {workspaceInitial(entry.name)}
          </button>
        ))}
        <button type="button" className="ws-dot" title="Novo workspace" aria-label="Novo workspace" onClick={onNewWorkspace}>
          +
        </button>
      </div>
    );
  }

  const finishRename = (id: string, name: string | null) => {
    setRenamingId(null);
    if (name !== null && name.trim() !== '') workspaces.rename(id, name);
  };

  return (
    <div className="sidebar-section">
      <div className="sidebar-section-head">
        <span className="sidebar-section-title">Workspaces</span>
        <div className="sidebar-section-actions">
          <button
            type="button"
            className="sidebar-icon-btn"
            title="Importar harness (pasta com .claude/agents)"
            aria-label="Importar harness"
            onClick={onImportHarness}
          >
            <Icon name="hub" />
          </button>
          <button type="button" className="sidebar-icon-btn" title="Novo workspace" aria-label="Novo workspace" onClick={onNewWorkspace}>
            +
          </button>
        </div>
      </div>
      <input
        className="ws-search"
        placeholder="Buscar workspace…"
        aria-label="Buscar workspace"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      <div className="ws-list">
        {filterWorkspaces(entries, search).map((entry) => (
          <div key={entry.id} className={`ws-item${entry.id === activeId ? ' active' : ''}`}>
            {renamingId === entry.id ? (
              <RenameField entry={entry} onDone={(name) => finishRename(entry.id, name)} />
            ) : (
              <>
                <button
                  type="button"
                  className="ws-name"
                  title={entry.name}
                  aria-current={entry.id === activeId ? 'true' : undefined}
                  onClick={() => workspaces.switchTo(entry.id)}
                  onDoubleClick={() => setRenamingId(entry.id)}
                >
                  {entry.name}
                </button>
                <button type="button" className="ws-action" title="Renomear" aria-label="Renomear workspace" onClick={() => setRenamingId(entry.id)}>
                  ✎
                </button>
                {entries.length > 1 && (
                  <button
                    type="button"
                    className="ws-action danger"
                    title="Excluir"
                    aria-label="Excluir workspace"
                    onClick={() => onDeleteWorkspace(entry)}
                  >
                    ✕
                  </button>
                )}
              </>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
