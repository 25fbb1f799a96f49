// The bottom-right update card: offers an update, shows its download and the restart, or the failure.
import { useEffect, useRef, useState } from 'react';
import { appProcess, updater } from '../shell/shell';
import { createUpdateCard, initialUpdateCardState, type UpdateCardController } from './updateCard';
import './updateCard.css';

export function UpdateCard() {
  const [state, setState] = useState(initialUpdateCardState);
  const controller = useRef<UpdateCardController | null>(null);

  useEffect(() => {
    const card = createUpdateCard({ check: updater.check, relaunch: appProcess.relaunch }, setState);
    controller.current = card;
    card.start();
    return () => card.stop();
  }, []);

  if (state.phase === 'hidden') return null;
  const hide = () => controller.current?.hide();
  const progress = state.progress ?? 0;
  return (
    <div className="update-card" role="status" aria-live="polite">
      {state.phase === 'available' && (
        <>
          <div className="update-card-head">
            <span className="update-card-dot" />
            <div>
              <div className="update-card-title">Atualização disponível</div>
              <div className="update-card-detail">Nalvo {state.version}</div>
            </div>
          </div>
          <div className="update-card-actions">
            <button type="button" className="update-card-button update-card-primary" onClick={() => controller.current?.updateNow()}>
              Atualizar agora
            </button>
            <button type="button" className="update-card-button update-card-ghost" onClick={hide}>
              Depois
            </button>
          </div>
        </>
      )}
      {state.phase === 'downloading' && (
        <>
          <div>
            <div className="update-card-title">Baixando atualização…</div>
            <div className="update-card-detail">{progress}%</div>
          </div>
          <div className="update-card-bar">
            <div className="update-card-fill" style={{ width: `${progress}%` }} />
          </div>
        </>
      )}
      {state.phase === 'installing' && (
        <div className="update-card-head">
          <span className="update-card-spinner" />
          <div>
            <div className="update-card-title">Instalando e reiniciando…</div>
            <div className="update-card-detail">O Nalvo vai reabrir sozinho.</div>
          </div>
        </div>
      )}
      {state.phase === 'error' && (
        <>
          <div>
            <div className="update-card-title">Não consegui atualizar</div>
            <div className="update-card-detail">Tente de novo mais tarde.</div>
          </div>
          <div className="update-card-actions">
            <button type="button" className="update-card-button update-card-ghost" onClick={hide}>
              Fechar
            </button>
          </div>
        </>
      )}
    </div>
  );
}
