// The canvas screen's sidebar: toggle, brand, workspace section and node count.
import type { ReactNode } from 'react';
import { Icon } from '../ui/Icon';
import { logoUrl, mascotUrl } from '../ui/assets';

// The logo is cut from a 1536 x 1024 sprite.
const SPRITE = { width: 1536, height: 1024, left: 438, top: 379, regionWidth: 613, regionHeight: 216 };

function Logo({ height }: { height: number }) {
  const scale = height / SPRITE.regionHeight;
  const width = Math.round(((height * SPRITE.regionWidth) / SPRITE.regionHeight) * 10) / 10;
  return (
    <div
      className="sidebar-logo"
      role="img"
      aria-label="Nalvo"
      style={{
        width,
        height,
        backgroundImage: `url(${logoUrl})`,
        backgroundSize: `${SPRITE.width * scale}px ${SPRITE.height * scale}px`,
        backgroundPosition: `${-SPRITE.left * scale}px ${-SPRITE.top * scale}px`,
      }}
    />
  );
}

interface SidebarProps {
  expanded: boolean;
  onToggle(): void;
  nodeCount: number;
  children: ReactNode;
}

export function Sidebar({ expanded, onToggle, nodeCount, children }: SidebarProps) {
  const toggleText = expanded ? 'Recolher menu' : 'Expandir menu';
  return (
    <aside className="sidebar">
      <button type="button" className="sidebar-toggle" title={toggleText} aria-label={toggleText} onClick={onToggle}>
        <Icon name={expanded ? 'left_panel_close' : 'left_panel_open'} size={18} />
      </button>
      <div className="sidebar-brand">
        <img className="sidebar-mascot" src={mascotUrl} alt="" />
        {expanded && <Logo height={20} />}
      </div>
      {children}
      <div className="sidebar-spacer" />
      {expanded && (
        <div className="sidebar-footer">
          <span className="node-count">
            {nodeCount}
            {nodeCount === 1 ? ' node' : ' nodes'}
          </span>
        </div>
      )}
    </aside>
  );
}
