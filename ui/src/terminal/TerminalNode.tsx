// A terminal on the canvas: header with icon, status and actions, and the emulator bound to its session.
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { useEffect, useRef, useState, type SyntheticEvent } from 'react';
import { useNodeCallbacks } from '../canvas/NodeCallbacks';
import { NodeHandles } from '../nodes/NodeHandles';
import type { TerminalNodeData } from '../nodes/nodeData';
import { Icon } from '../ui/Icon';
import type { CanvasNode } from '../workspace/workspaceDocument';
import { IconPicker } from './IconPicker';
import { OutputActivity, type ActivityStatus } from './outputActivity';
import { bindTerminalSession, writePty, type TerminalSessionBinding } from './terminalBinding';
import { TerminalView } from './TerminalView';
import './terminal.css';

const keepFromCanvas = (event: SyntheticEvent) => event.stopPropagation();

const STATUS_LOOKS = {
  attention: { text: '!', title: 'Precisa de decisão sua', label: 'Precisa de atenção' },
  running: { text: '', title: 'Rodando (output recente)', label: 'Rodando' },
  idle: { text: '', title: 'Ocioso', label: 'Ocioso' },
};

function statusState(status: ActivityStatus): keyof typeof STATUS_LOOKS {
  if (status.attention) return 'attention';
  return status.running ? 'running' : 'idle';
}

/**
 * Binds the emulator in `bodyRef` to the session whenever what the session is started with changes, and
 * binds a new one, re-attached to the session, when the view dropped output it could not draw.
 */
function useTerminalSession(
  data: TerminalNodeData,
  workspaceId: string | null,
  onOutput: (chunk: string) => void,
  onAttention: () => void,
) {
  const bodyRef = useRef<HTMLDivElement>(null);
  const [redraws, setRedraws] = useState(0);
  const { id } = data;
  const cwd = data.cwd ?? null;
  const command = data.command ?? null;
  const sessionId = data.agentSessionId ?? null;
  const onOutputRef = useRef(onOutput);
  onOutputRef.current = onOutput;
  const onAttentionRef = useRef(onAttention);
  onAttentionRef.current = onAttention;

  useEffect(() => {
    const element = bodyRef.current;
    if (!element) return undefined;
    // The size watcher reports at once; the binding holds resizes back until the session exists.
    let binding: TerminalSessionBinding | null = null;
    const view = new TerminalView(element, {
      onInput: (chunk) => writePty(id, chunk),
      onResize: (rows, cols) => binding?.resize(rows, cols),
      onTakenIn: (count) => binding?.taken(count),
      onStale: () => setRedraws((count) => count + 1),
    });
    binding = bindTerminalSession(
      view,
      { id, workspaceId, cwd, command, sessionId },
      (chunk) => onOutputRef.current(chunk),
      () => onAttentionRef.current(),
    );
    return () => {
      view.dispose();
      binding?.unbind();
    };
  }, [id, cwd, command, workspaceId, sessionId, redraws]);

  return bodyRef;
}

export function TerminalNode({ id, data, selected }: NodeProps<CanvasNode>) {
  const terminal = data as TerminalNodeData;
  const { onClose, onUpdate, onOpenMemory, workspaceId } = useNodeCallbacks();
  const [pickerOpen, setPickerOpen] = useState(false);
  const [status, setStatus] = useState<ActivityStatus>({ running: false, attention: false });
  const activityRef = useRef<OutputActivity | null>(null);
  if (activityRef.current === null) activityRef.current = new OutputActivity(setStatus);
  const activity = activityRef.current;
  useEffect(() => () => activity.cancel(), [activity]);
  const bodyRef = useTerminalSession(
    terminal,
    workspaceId,
    (chunk) => activity.push(chunk),
    () => activity.screenAsks(),
  );

  const icon = typeof terminal.icon === 'string' && terminal.icon !== '' ? terminal.icon : null;
  const state = statusState(status);
  const look = STATUS_LOOKS[state];
  const isAgent = typeof terminal.tool === 'string' && terminal.tool !== 'shell';

  return (
    <>
      <NodeResizer isVisible={selected} minWidth={280} minHeight={180} />
      <NodeHandles />
      <div className="node-cell terminal-node">
        <div className="node-header">
          <button
            type="button"
            className={`node-btn terminal-icon-btn nodrag${icon ? '' : ' empty'}`}
            title={icon ? 'Trocar ícone' : 'Escolher ícone'}
            aria-label={icon ? 'Trocar ícone' : 'Escolher ícone'}
            onMouseDown={keepFromCanvas}
            onClick={(event) => {
              event.stopPropagation();
              setPickerOpen((open) => !open);
            }}
          >
            <Icon name={icon ?? 'add'} size={18} />
          </button>
          <span className={`terminal-status ${state}`} title={look.title} aria-label={look.label} role="status">
            {look.text}
          </span>
          <span className="node-label">{terminal.label}</span>
          <div className="node-header-actions">
            {isAgent && (
              <button
                type="button"
                className="node-btn nodrag"
                title="Memoria do agente"
                aria-label="Memoria do agente"
                onMouseDown={keepFromCanvas}
                onClick={(event) => {
                  event.stopPropagation();
                  onOpenMemory(id);
                }}
              >
                <Icon name="memory" size={18} />
              </button>
            )}
            <button
              type="button"
              className="node-btn close nodrag"
              title="Fechar terminal"
              aria-label="Fechar terminal"
              onMouseDown={keepFromCanvas}
              onClick={(event) => {
                event.stopPropagation();
                onClose(id);
              }}
            >
              <Icon name="close" size={18} />
            </button>
          </div>
        </div>
        <div className="node-body terminal-body nodrag nowheel" ref={bodyRef} />
      </div>
      {pickerOpen && (
        <IconPicker
          current={icon}
          onPick={(name) => onUpdate(id, { icon: name === '' ? null : name })}
          onClose={() => setPickerOpen(false)}
        />
      )}
    </>
  );
}
