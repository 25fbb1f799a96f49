// The drawing of one diagram: arrows, boxes, the selection rectangle and the in-place text editors.
import { useStoreApi } from '@xyflow/react';
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { BOX_HEIGHT, BOX_WIDTH, MARGIN, type DiagramDocument } from './diagramDocument';
import type { DiagramEditState } from './diagramEdit';
import type { DiagramEdit } from './DiagramEditContext';
import { arrowBends, arrowPath, truncateBoxText } from './diagramGeometry';
import type { LaidOutBox } from './diagramLayout';
import { moveDiagramBoxes, setArrowLabel, setBoxText } from './diagramOperations';
import { DiagramBoxShape } from './diagramShapes';
import { InlineInput } from './InlineInput';
import { useBoxDrag, useMarquee } from './useDiagramPointer';

interface DiagramDrawingProps {
  nodeId: string;
  content: DiagramDocument;
  boxes: LaidOutBox[];
  /** This diagram's editing state, or null when another one (or none) is being edited. */
  edit: DiagramEditState | null;
  handlers: Omit<DiagramEdit, 'edit'>;
  onChange(content: DiagramDocument): void;
}

const LABEL_EDITOR = { width: 100, height: 28 };
const isPrimary = (event: ReactPointerEvent) => event.button === 0;

export function DiagramDrawing({ nodeId, content, boxes, edit, handlers, onChange }: DiagramDrawingProps) {
  const store = useStoreApi();
  const zoom = () => store.getState().transform[2];
  const area = useRef<SVGSVGElement>(null);
  const [boxEditor, setBoxEditor] = useState<{ boxId: string; draft: string } | null>(null);
  const [labelEditor, setLabelEditor] = useState<{ index: number; draft: string } | null>(null);
  const connecting = edit?.connecting ?? false;
  const selectedBoxes = edit?.boxIds ?? [];

  const drag = useBoxDrag({
    zoom,
    idsFor: (boxId) => (selectedBoxes.includes(boxId) && selectedBoxes.length > 1 ? selectedBoxes : [boxId]),
    onClick: (boxId, additive) => handlers.selectBox(nodeId, boxId, additive),
    onMove: (ids, dx, dy) => onChange(moveDiagramBoxes(content, ids, dx, dy)),
  });
  const marquee = useMarquee({
    zoom,
    area,
    boxes: () => boxes,
    onSelect: (ids) => handlers.selectBoxes(nodeId, ids),
    onClear: () => handlers.clearSelection(nodeId),
  });

  const preview = drag.preview;
  const shown = boxes.map((box) =>
    preview && preview.ids.includes(box.id) ? { ...box, x: box.x + preview.dx, y: box.y + preview.dy } : box,
  );
  const byId = new Map(shown.map((box) => [box.id, box]));
  const width = Math.max(0, ...shown.map((box) => box.x + BOX_WIDTH)) + MARGIN;
  const height = Math.max(0, ...shown.map((box) => box.y + BOX_HEIGHT)) + MARGIN;
  const bends = arrowBends(content.arrows);
  const marker = `arrow-${nodeId}`;

  const onBoxPointerDown = (event: ReactPointerEvent<SVGGElement>, boxId: string) => {
    if (!isPrimary(event) || boxEditor) return;
    event.stopPropagation();
    if (!connecting) drag.start(event, boxId);
  };
  const onBoxPointerUp = (event: ReactPointerEvent<SVGGElement>, boxId: string) => {
    if (!isPrimary(event)) return;
    if (connecting) {
      if (!boxEditor) handlers.selectBox(nodeId, boxId, false);
      return;
    }
    drag.end(event);
  };
  const onBackgroundPointerDown = (event: ReactPointerEvent<SVGRectElement>) => {
    if (!isPrimary(event) || connecting) return;
    event.stopPropagation();
    marquee.start(event);
  };

  const commitBoxText = (boxId: string, draft: string) => {
    setBoxEditor(null);
    const text = draft.trim();
    const box = content.boxes.find((candidate) => candidate.id === boxId);
    if (!box || text === '' || text === box.text) return;
    onChange(setBoxText(content, boxId, text));
  };
  const commitLabel = (index: number, draft: string) => {
    setLabelEditor(null);
    if (index < content.arrows.length) onChange(setArrowLabel(content, index, draft));
  };

  const arrows = content.arrows.map((arrow, index) => {
    const from = byId.get(arrow.from);
    const to = byId.get(arrow.to);
    if (!from || !to) return null;
    const { path, label } = arrowPath(from, to, bends[index]);
    const selected = edit?.arrowIndex === index;
    const select = () => handlers.selectArrow(nodeId, index);
    const openEditor = () => setLabelEditor({ index, draft: arrow.label ?? '' });
    const events = { onPointerDown: (event: ReactPointerEvent) => event.stopPropagation(), onClick: select, onDoubleClick: openEditor };
    return (
      <g key={`${index}:${arrow.from}:${arrow.to}`} className={`diagram-arrow${selected ? ' selected' : ''}`} data-arrow-index={index}>
        <path className="diagram-arrow-hit" d={path} {...events} />
        <path className="diagram-arrow-line" d={path} markerEnd={`url(#${marker})`} />
        {arrow.label !== undefined && (
          <text className="diagram-arrow-label" x={label.x} y={label.y - 5} {...events}>
            {arrow.label}
          </text>
        )}
      </g>
    );
  });

  const editedLabelPoint = (() => {
    if (!labelEditor) return null;
    const arrow = content.arrows[labelEditor.index];
    const from = arrow && byId.get(arrow.from);
    const to = arrow && byId.get(arrow.to);
    return from && to ? arrowPath(from, to, bends[labelEditor.index]).label : null;
  })();
  const editedBox = boxEditor ? byId.get(boxEditor.boxId) : undefined;

  return (
    <div className="diagram-drawing nodrag" style={{ width, height }}>
      <svg
        ref={area}
        className={`diagram-svg${connecting ? ' connecting' : ''}`}
        width={width}
        height={height}
        onPointerMove={(event) => {
          drag.move(event);
          marquee.move(event);
        }}
        onPointerUp={(event) => {
          if (isPrimary(event)) marquee.end(event);
        }}
        onPointerCancel={() => {
          drag.cancel();
          marquee.cancel();
        }}
      >
        <defs>
          <marker id={marker} viewBox="0 0 10 10" refX={9} refY={5} markerWidth={7} markerHeight={7} orient="auto">
            <path className="diagram-arrow-head" d="M 0 1 L 9 5 L 0 9 z" />
          </marker>
        </defs>
        <rect className="diagram-background" width={width} height={height} onPointerDown={onBackgroundPointerDown} />
        {arrows}
        {shown.map((box) => {
          const classes = ['diagram-box'];
          if (selectedBoxes.includes(box.id)) classes.push('selected');
          if (edit?.connectFrom === box.id) classes.push('connect-from');
          return (
            <g
              key={box.id}
              className={classes.join(' ')}
              data-box-id={box.id}
              transform={`translate(${box.x} ${box.y})`}
              onPointerDown={(event) => onBoxPointerDown(event, box.id)}
              onPointerUp={(event) => onBoxPointerUp(event, box.id)}
              onDoubleClick={() => {
                if (!connecting) setBoxEditor({ boxId: box.id, draft: box.text });
              }}
            >
              <DiagramBoxShape shape={box.shape} color={box.color} selected={selectedBoxes.includes(box.id)} />
              <text className="diagram-box-text" x={BOX_WIDTH / 2} y={BOX_HEIGHT / 2}>
                {truncateBoxText(box.text, box.shape)}
              </text>
            </g>
          );
        })}
        {marquee.rect && <rect className="diagram-marquee" x={marquee.rect.x} y={marquee.rect.y} width={marquee.rect.w} height={marquee.rect.h} />}
      </svg>
      {boxEditor && editedBox && (
        <InlineInput
          className="diagram-input diagram-box-input"
          style={{ left: editedBox.x, top: editedBox.y, width: BOX_WIDTH, height: BOX_HEIGHT }}
          initial={boxEditor.draft}
          onDone={(draft) => commitBoxText(boxEditor.boxId, draft)}
          onCancel={() => setBoxEditor(null)}
        />
      )}
      {labelEditor && editedLabelPoint && (
        <InlineInput
          className="diagram-input diagram-label-input"
          style={{ left: editedLabelPoint.x - LABEL_EDITOR.width / 2, top: editedLabelPoint.y - LABEL_EDITOR.height / 2, ...LABEL_EDITOR }}
          initial={labelEditor.draft}
          onDone={(draft) => commitLabel(labelEditor.index, draft)}
          onCancel={() => setLabelEditor(null)}
        />
      )}
    </div>
  );
}
