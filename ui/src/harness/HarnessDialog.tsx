// The harness import dialog: the folder, the agents found with their hub and models, and the import button.
import { Dialog } from '../ui/Dialog';
import { Icon } from '../ui/Icon';
import type { HarnessDialogState } from './harnessImport';
import './harness.css';

interface HarnessDialogProps {
  state: HarnessDialogState;
  busy: boolean;
  onImport(): void;
  onClose(): void;
}

export function HarnessDialog({ state, busy, onImport, onClose }: HarnessDialogProps) {
  const { agents, hubName } = state.analysis;
  return (
    <Dialog title="Importar harness" onCancel={() => !busy && onClose()}>
      <div className="harness-source">
        <p className="dialog-text">
          <b>{state.name}</b>
        </p>
        <code className="dialog-code">{state.dir}</code>
      </div>
      {state.error !== undefined ? (
        <>
          <div className="dialog-error">{state.error}</div>
          <div className="dialog-actions">
            <button type="button" className="btn-secondary" onClick={onClose}>
              Fechar
            </button>
          </div>
        </>
      ) : (
        <>
          <p className="dialog-text harness-summary">
            {agents.length} agentes detectados
            {hubName !== null ? (
              <>
                {' — orquestrador: '}
                <b>{hubName}</b>
                {' (será conectado a todos os demais)'}
              </>
            ) : (
              ' — sem orquestrador claro; importa sem conexões'
            )}
          </p>
          <ul className="harness-agents nowheel">
            {agents.map((agent, position) => {
              const isHub = agent.name === hubName;
              return (
                <li key={`${position}-${agent.name}`} className="harness-agent">
                  <Icon name={isHub ? 'hub' : 'smart_toy'} className="harness-agent-icon" />
                  <span className="harness-agent-name">{agent.name}</span>
                  {isHub && <span className="harness-badge">hub</span>}
                  <span className="harness-agent-model">{agent.model ?? 'modelo padrão'}</span>
                </li>
              );
            })}
          </ul>
          <p className="dialog-muted">
            Cada agente vira um terminal Claude com a persona do seu .md, memória semeada e sessão retomável, num workspace novo. As
            personas são adaptadas pra delegar via <b>nalvo</b> (os nomes coincidem com os subagentes da pasta — a adaptação instrui a
            usar os terminais do canvas em vez da Task tool).
          </p>
          <div className="dialog-actions">
            <button type="button" className="btn-secondary" disabled={busy} onClick={onClose}>
              Cancelar
            </button>
            <button type="button" className="btn-primary" disabled={busy} onClick={onImport}>
              {busy ? 'Importando…' : `Importar ${agents.length} agentes`}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
