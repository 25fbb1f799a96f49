// The new-terminal dialog: profile cards, name, folder, command or model, then "Criar".
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { LabeledNode } from '../canvas/labels';
import type { TerminalNodeData } from '../nodes/nodeData';
import { applyProfile } from '../profiles/applyProfile';
import { ProfileCards } from '../profiles/ProfileCards';
import type { LaunchProfile } from '../profiles/profileTypes';
import { dialog } from '../shell/shell';
import { Dialog } from '../ui/Dialog';
import { AgentNameLookup } from './agentNameLookup';
import { findAgentTool } from './agentTools';
import { createTerminal, singleFlight } from './createTerminal';
import { duplicateName, openedFields, stripWrappingQuotes, subagentCollision } from './terminalDialogFields';
import '../profiles/profiles.css';
import './launch.css';

interface NewTerminalDialogProps {
  workspaceId: string | null;
  defaultCwd: string | null;
  nodes: LabeledNode[];
  profiles: LaunchProfile[];
  /** Opens the profile dialog: a profile to edit, or none for a new one. */
  onEditProfile(profile?: LaunchProfile): void;
  onCreated(data: TerminalNodeData): void;
  onCancel(): void;
}

/** Folder text changes go through the quote rule; the lookup follows them 250 ms later. */
function useAgentNames(folderText: string): string[] {
  const [names, setNames] = useState<string[]>([]);
  const lookup = useRef<AgentNameLookup | null>(null);
  if (lookup.current === null) lookup.current = new AgentNameLookup(setNames);
  useEffect(() => {
    lookup.current!.schedule(folderText);
  }, [folderText]);
  useEffect(() => () => lookup.current!.close(), []);
  return names;
}

export function NewTerminalDialog({ workspaceId, defaultCwd, nodes, profiles, onEditProfile, onCreated, onCancel }: NewTerminalDialogProps) {
  const [fields, setFields] = useState(() => openedFields(defaultCwd));
  const agentNames = useAgentNames(fields.cwd);
  const latest = useRef({ fields, nodes, workspaceId, onCreated });
  latest.current = { fields, nodes, workspaceId, onCreated };
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  // Enter and a click landing together, or a double click, create one terminal.
  const create = useRef(
    singleFlight(async () => {
      const now = latest.current;
      const data = await createTerminal(now.fields, { workspaceId: now.workspaceId, nodes: now.nodes });
      if (data && mounted.current) latest.current.onCreated(data);
    }),
  ).current;

  const duplicate = duplicateName(fields.name, nodes);
  const collision = subagentCollision(fields.name, agentNames);
  const tool = findAgentTool(fields.tool);
  const runOnKeys = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (!duplicate) void create();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onCancel();
    }
  };
  const browse = () => {
    dialog
      .openFolder({ title: 'Selecione a pasta do terminal' })
      .then((folder) => {
        if (typeof folder === 'string') setFields((current) => ({ ...current, cwd: folder }));
      })
      .catch((error) => console.error('Erro ao abrir seletor de pasta:', error));
  };

  return (
    <Dialog title="Novo terminal" label="Criar novo terminal" onCancel={onCancel}>
      <ProfileCards
        profiles={profiles}
        tab={fields.profileTab}
        selectedId={fields.selectedProfileId}
        onTab={(profileTab) => setFields((current) => ({ ...current, profileTab }))}
        onApply={(profile) => setFields((current) => applyProfile(current, profile))}
        onEdit={(profile) => onEditProfile(profile)}
        onNew={() => onEditProfile()}
      />
      <label className="dialog-field">
        <span className="dialog-label">
          Nome do terminal<span className="dialog-hint"> (vazio = term-N automático)</span>
        </span>
        <input
          className="dialog-input"
          autoFocus
          placeholder="Ex: revisor-canvas, coder-1, planejador"
          value={fields.name}
          onChange={(event) => setFields((current) => ({ ...current, name: event.target.value }))}
          onKeyDown={runOnKeys}
        />
      </label>
      {collision && (
        <div className="dialog-warning">
          ⚠ “{collision}” também é um subagente do Claude Code. O agente pode resolver localmente (Task) em vez de chamar este terminal pelo
          nalvo. Considere um nome distinto — ex.: <b>{collision}-canvas</b>.
        </div>
      )}
      {duplicate && (
        <div className="dialog-error">
          Já existe um terminal ou nota chamado <b>{duplicate}</b>. Use um nome diferente — nomes repetidos deixam o roteamento entre eles ambíguo.
        </div>
      )}
      <div className="dialog-field">
        <span className="dialog-label">
          Working directory<span className="dialog-hint"> (vazio = pasta do usuário)</span>
        </span>
        <div className="dialog-row">
          <input
            className="dialog-input"
            aria-label="Working directory"
            placeholder="Ex: ~/Projetos/meu-projeto"
            value={fields.cwd}
            onChange={(event) => {
              const cwd = stripWrappingQuotes(event.target.value);
              setFields((current) => ({ ...current, cwd }));
            }}
            onKeyDown={runOnKeys}
          />
          <button type="button" className="btn-secondary" title="Navegar pastas do computador" onClick={browse}>
            Procurar
          </button>
        </div>
      </div>
      {fields.tool === 'shell' ? (
        <label className="dialog-field">
          <span className="dialog-label">
            Comando inicial<span className="dialog-hint"> (vazio = shell puro; ex.: claude, codex)</span>
          </span>
          <input
            className="dialog-input"
            placeholder="Ex: claude"
            value={fields.initialCommand}
            onChange={(event) => setFields((current) => ({ ...current, initialCommand: event.target.value }))}
            onKeyDown={runOnKeys}
          />
        </label>
      ) : (
        <label className="dialog-field">
          <span className="dialog-label">
            Modelo de IA<span className="dialog-hint"> ({tool?.label ?? fields.tool})</span>
          </span>
          <select
            className="dialog-input"
            value={fields.model ?? ''}
            onChange={(event) => {
              const model = event.target.value === '' ? null : event.target.value;
              setFields((current) => ({ ...current, model }));
            }}
          >
            <option value="">Padrao da ferramenta</option>
            {tool?.models.map((option) => (
              <option key={option.id} value={option.id}>
                {option.label}
              </option>
            ))}
          </select>
        </label>
      )}
      <div className="dialog-actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn-primary" disabled={duplicate !== null} onClick={() => void create()}>
          Criar
        </button>
      </div>
    </Dialog>
  );
}
