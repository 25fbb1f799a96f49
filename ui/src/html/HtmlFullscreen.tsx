// An HTML node shown over the whole window, with its label and a button back to the canvas.
import { Icon } from '../ui/Icon';
import { HtmlFrame } from './HtmlFrame';
import './html.css';

interface HtmlFullscreenProps {
  label: string;
  content: unknown;
  onClose(): void;
}

export function HtmlFullscreen({ label, content, onClose }: HtmlFullscreenProps) {
  return (
    <div className="html-fullscreen" role="dialog" aria-label={label}>
      <div className="html-fullscreen-header">
        <span className="html-fullscreen-label">{label}</span>
        <button type="button" className="node-btn" title="Sair da tela cheia (Esc)" aria-label="Sair da tela cheia" onClick={onClose}>
          <Icon name="close_fullscreen" size={18} />
        </button>
      </div>
      <div className="html-fullscreen-body">
        <HtmlFrame content={content} title={label} />
      </div>
    </div>
  );
}
