// Tells the user, over the canvas, that what they do in this workspace is not being written to disk.
import { Icon } from '../ui/Icon';
import './notSavedNotice.css';

export const NOT_SAVED_TEXT = 'Este workspace não está sendo salvo: o que você fizer aqui será perdido ao fechar o Nalvo.';

export function NotSavedNotice() {
  return (
    <div className="not-saved-notice" role="alert">
      <Icon name="warning" size={18} />
      <span>{NOT_SAVED_TEXT}</span>
    </div>
  );
}
