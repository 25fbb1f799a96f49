// The searchable icon catalogue a terminal's header opens to choose its icon.
import { useMemo, useState, type SyntheticEvent } from 'react';
import { Icon } from '../ui/Icon';
import { ICON_CATALOGUE, searchIcons, type CatalogueIcon } from './iconCatalogue';

interface IconPickerProps {
  current: string | null;
  /** Called with the chosen name, or the empty name to remove the icon. */
  onPick(name: string): void;
  onClose(): void;
}

const keepFromCanvas = (event: SyntheticEvent) => event.stopPropagation();

function IconGrid({ icons, current, onChoose }: { icons: CatalogueIcon[]; current: string | null; onChoose(name: string): void }) {
  return (
    <div className="icon-picker-grid">
      {icons.map((entry) => (
        <button
          key={entry.name}
          type="button"
          className={`icon-picker-cell${entry.name === current ? ' current' : ''}`}
          title={entry.name}
          aria-label={entry.name}
          onClick={() => onChoose(entry.name)}
        >
          <Icon name={entry.name} size={20} />
        </button>
      ))}
    </div>
  );
}

export function IconPicker({ current, onPick, onClose }: IconPickerProps) {
  const [search, setSearch] = useState('');
  const found = useMemo(() => searchIcons(search), [search]);
  const choose = (name: string) => {
    onPick(name);
    onClose();
  };
  return (
    <div className="icon-picker nodrag nowheel" onClick={keepFromCanvas} onMouseDown={keepFromCanvas} onDoubleClick={keepFromCanvas}>
      <input
        className="icon-picker-search"
        placeholder="Buscar icone…"
        value={search}
        autoFocus
        onChange={(event) => setSearch(event.target.value)}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key === 'Escape') onClose();
        }}
      />
      <div className="icon-picker-list">
        {current && (
          <button type="button" className="icon-picker-remove" onClick={() => choose('')}>
            Remover ícone
          </button>
        )}
        {found === null &&
          ICON_CATALOGUE.map((category) => (
            <div key={category.label} className="icon-picker-category">
              <div className="icon-picker-category-label">{category.label}</div>
              <IconGrid icons={category.icons} current={current} onChoose={choose} />
            </div>
          ))}
        {found !== null && found.length > 0 && <IconGrid icons={found} current={current} onChoose={choose} />}
        {found !== null && found.length === 0 && <div className="icon-picker-empty">Nenhum ícone encontrado</div>}
      </div>
    </div>
  );
}
