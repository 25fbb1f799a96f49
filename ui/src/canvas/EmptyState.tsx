// What an empty canvas shows: the mascot, a title and how to create the first node.
import { mascotUrl } from '../ui/assets';

const Key = ({ children }: { children: string }) => <kbd className="keycap">{children}</kbd>;

export function EmptyState() {
  return (
    <div className="canvas-empty">
      <img className="empty-mascot" src={mascotUrl} alt="" />
      <div className="empty-title">Nenhum node aberto</div>
      <div className="empty-hint">
        Escolha um tipo na <b>barra de criação</b> e desenhe a área no canvas — ou use <Key>Ctrl</Key> + <Key>T</Key> /{'  '}
        <Key>Ctrl</Key> + <Key>N</Key>
      </div>
    </div>
  );
}
