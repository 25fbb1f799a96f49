// The bar over the canvas for the selected diagram: add, connect, select all, colour, shape and delete.
import type { MouseEvent, ReactNode } from 'react';
import './diagram.css';
import { Icon } from '../ui/Icon';
import { BOX_COLORS, BOX_SHAPES, type BoxShape, type DiagramDocument } from './diagramDocument';
import { markedBoxLook, type DiagramEditState } from './diagramEdit';
import { DiagramShapeIcon } from './diagramShapes';
import type { DiagramToolbarActions } from './useDiagramEditState';

interface DiagramToolbarProps extends DiagramToolbarActions {
  visible: boolean;
  content: DiagramDocument;
  edit: DiagramEditState | null;
}

// Buttons keep the focus where it was, so an open text editor is not closed by the bar.
const keepFocus = (event: MouseEvent) => event.preventDefault();

function BarButton(props: { tip: string; marked?: boolean; disabled?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      className={`fmt-btn${props.marked ? ' marked' : ''}`}
      title={props.tip}
      aria-label={props.tip}
      aria-pressed={props.marked === undefined ? undefined : props.marked}
      disabled={props.disabled}
      onMouseDown={keepFocus}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

export function DiagramToolbar(props: DiagramToolbarProps) {
  const { visible, content, edit } = props;
  const connecting = edit?.connecting ?? false;
  const selectedCount = edit?.boxIds.length ?? 0;
  const boxesShown = selectedCount > 0 && !connecting;
  const arrowShown = edit?.arrowIndex !== null && edit?.arrowIndex !== undefined && !connecting;
  const many = selectedCount >= 2;
  const marked = markedBoxLook(edit, content);

  return (
    <div className={`fmt-toolbar diagram-toolbar${visible ? ' visible' : ''}`} aria-hidden={!visible}>
      <BarButton tip="Adicionar caixa" onClick={props.addBox}>
        <Icon name="add_box" size={18} />
      </BarButton>
      <BarButton tip="Conectar caixas (clique na origem e no destino)" marked={connecting} onClick={props.toggleConnect}>
        <Icon name="conversion_path" size={18} />
      </BarButton>
      <BarButton tip="Selecionar todas as caixas (pra mover em conjunto)" disabled={content.boxes.length === 0 || connecting} onClick={props.selectAll}>
        <Icon name="select_all" size={18} />
      </BarButton>
      {connecting && <span className="diagram-toolbar-hint">{edit?.connectFrom ? 'clique no destino' : 'clique na origem'}</span>}
      {boxesShown && (
        <>
          <span className="fmt-sep" />
          {many && <span className="fmt-badge">{selectedCount} caixas</span>}
          {BOX_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              className={`fmt-swatch${marked?.color === color ? ' marked' : ''}`}
              style={{ background: color }}
              title={many ? 'Cor das caixas' : 'Cor da caixa'}
              aria-label={`${many ? 'Cor das caixas' : 'Cor da caixa'} ${color}`}
              onMouseDown={keepFocus}
              onClick={() => props.setColor(color)}
            />
          ))}
          <span className="fmt-sep" />
          {BOX_SHAPES.map((shape: BoxShape) => (
            <BarButton key={shape} tip={`Forma: ${shape}`} marked={marked?.shape === shape} onClick={() => props.setShape(shape)}>
              <DiagramShapeIcon shape={shape} />
            </BarButton>
          ))}
          <span className="fmt-sep" />
          <BarButton tip={many ? 'Apagar caixas' : 'Apagar caixa'} onClick={props.deleteBoxes}>
            <Icon name="delete" size={18} />
          </BarButton>
        </>
      )}
      {arrowShown && (
        <>
          <span className="fmt-sep" />
          <span className="diagram-toolbar-hint">seta · duplo-clique rotula</span>
          <BarButton tip="Apagar seta" onClick={props.deleteArrow}>
            <Icon name="delete" size={18} />
          </BarButton>
        </>
      )}
    </div>
  );
}
