// A browser node: the page an agent opened in the browser window, with a button to show it again.
import type { NodeProps } from '@xyflow/react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { RenamableNodeCell } from '../notes/RenamableNodeCell';
import { Icon } from '../ui/Icon';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { shownUrl } from './browserOverlay';
import './browser.css';

export function BrowserNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const { onOpenBrowser } = useNodeCallbacks();
  const url = shownUrl(data.url);
  return (
    <RenamableNodeCell
      id={id}
      label={data.label}
      selected={selected}
      minSize={{ width: 220, height: 140 }}
      closeTip="Fechar"
      headerStart={<Icon name="public" className="browser-globe" />}
      bodyClassName="browser-body nodrag"
    >
      {url !== null ? (
        <>
          <div className="browser-url" title={url}>
            {url}
          </div>
          <button type="button" className="btn-primary browser-open" onClick={() => onOpenBrowser(id)}>
            <Icon name="open_in_full" size={16} />
            Abrir
          </button>
        </>
      ) : (
        <>
          <Icon name="public" className="browser-empty-globe" />
          <p className="browser-empty">
            Nenhuma página aberta. Um agente conectado abre uma URL aqui com <code>nalvo browser</code>.
          </p>
        </>
      )}
    </RenamableNodeCell>
  );
}
