// Creating or editing a user's launch profile.
import { useState } from 'react';
import { AGENT_TOOLS, findAgentTool } from '../launch/agentTools';
import { Dialog } from '../ui/Dialog';
import { profileSaveValues, type ProfileSave } from './profileEdits';
import type { LaunchProfile } from './profileTypes';
import './profiles.css';

interface ProfileDialogProps {
  profile?: LaunchProfile;
  onSave(save: ProfileSave): void;
  onCancel(): void;
  onDelete?: () => void;
}

export function ProfileDialog({ profile, onSave, onCancel, onDelete }: ProfileDialogProps) {
  const template = profile?.template;
  const [name, setName] = useState(profile?.name ?? '');
  const [tool, setTool] = useState<string>(profile ? template?.tool ?? 'shell' : 'claude');
  const [model, setModel] = useState<string | null>(template?.model ?? null);
  const [persona, setPersona] = useState(template?.persona ?? '');
  const cwd = template?.cwd ?? null;
  const entry = findAgentTool(tool);
  const save = () => {
    if (name.trim() !== '') onSave(profileSaveValues({ name, tool, model, persona, cwd }));
  };

  return (
    <Dialog title={profile ? 'Editar profile' : 'Novo profile'} onCancel={onCancel}>
      <label className="dialog-field">
        <span className="dialog-label">Nome</span>
        <input className="dialog-input" autoFocus placeholder="Ex: Brain, Revisor, Planejador" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label className="dialog-field">
        <span className="dialog-label">Ferramenta</span>
        <select
          className="dialog-input"
          value={tool}
          onChange={(event) => {
            setTool(event.target.value);
            setModel(null);
          }}
        >
          {AGENT_TOOLS.map((option) => (
            <option key={option.tool} value={option.tool}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
      {tool !== 'shell' && (
        <label className="dialog-field">
          <span className="dialog-label">Modelo de IA</span>
          <select className="dialog-input" value={model ?? ''} onChange={(event) => setModel(event.target.value === '' ? null : event.target.value)}>
            <option value="">Padrao da ferramenta</option>
            {entry?.models.map((option) => (
              <option key={option.id} value={option.id}>
                {option.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {entry?.supportsPersona && (
        <label className="dialog-field">
          <span className="dialog-label">
            Persona / system prompt<span className="dialog-hint"> (papel e comportamento do agente)</span>
          </span>
          <textarea
            className="dialog-input profile-persona"
            rows={6}
            placeholder="Ex: Voce e um revisor de codigo focado em seguranca. Aponte riscos com objetividade e sugira correcoes."
            value={persona}
            onChange={(event) => setPersona(event.target.value)}
          />
        </label>
      )}
      <div className="dialog-actions profile-dialog-actions">
        {onDelete && (
          <button type="button" className="btn-danger profile-delete" onClick={onDelete}>
            Excluir
          </button>
        )}
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancelar
        </button>
        <button type="button" className="btn-primary" disabled={name.trim() === ''} onClick={save}>
          Salvar
        </button>
      </div>
    </Dialog>
  );
}
