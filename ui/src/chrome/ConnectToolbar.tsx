// The connect bar: switches connect mode for the selected terminal or note and counts its edges.
import { Icon } from '../ui/Icon';

interface ConnectToolbarProps {
  visible: boolean;
  connectMode: boolean;
  connections: number;
  onToggle(): void;
}

export function ConnectToolbar({ visible, connectMode, connections, onToggle }: ConnectToolbarProps) {
  const tip = connectMode ? 'Sair do modo conexão' : 'Conectar a outro node';
  return (
    <div className={`fmt-toolbar${visible ? ' visible' : ''}`} aria-hidden={!visible}>
      <button
        type="button"
        className={`fmt-btn${connectMode ? ' marked' : ''}`}
        title={tip}
        aria-label={tip}
        aria-pressed={connectMode}
        onMouseDown={(event) => event.preventDefault()}
        onClick={onToggle}
      >
        <Icon name="call_split" size={18} />
      </button>
      {connections > 0 && (
        <span className="fmt-badge" title={`${connections} ${connections === 1 ? 'conexão' : 'conexões'}`}>
          {connections}
        </span>
      )}
    </div>
  );
}
