import { describe, expect, it } from 'vitest';
import type { DiagramDocument } from './diagramDocument';
import {
  addBoxAction,
  clearSelection,
  deleteArrowAction,
  deleteBoxesAction,
  emptyDiagramEdit,
  followSelection,
  markedBoxLook,
  selectAllAction,
  selectArrow,
  selectBox,
  selectBoxes,
  setColorAction,
  setShapeAction,
  singleSelectedDiagram,
  toggleConnectAction,
  type DiagramEditState,
} from './diagramEdit';

const content: DiagramDocument = {
  boxes: [
    { id: 'a', text: 'A', x: 24, y: 24 },
    { id: 'b', text: 'B', x: 24, y: 160, color: '#EF4444', shape: 'diamond' },
    { id: 'c', text: 'C', x: 230, y: 160 },
  ],
  arrows: [{ from: 'a', to: 'b' }],
};
const edit = (patch: Partial<DiagramEditState> = {}): DiagramEditState => ({ ...emptyDiagramEdit('d1'), ...patch });

describe('followSelection', () => {
  const kept = edit({ boxIds: ['a'] });
  it.each([
    ['keeps the state for the same diagram', kept, 'd1', kept],
    ['starts empty for another diagram', kept, 'd2', emptyDiagramEdit('d2')],
    ['starts empty from nothing', null, 'd1', emptyDiagramEdit('d1')],
    ['drops it without a single diagram', kept, null, null],
  ])('%s', (_, state, diagram, expected) => {
    const result = followSelection(state, diagram);
    expect(result).toEqual(expected);
    if (expected === kept) expect(result).toBe(kept);
  });

  it.each([
    [[{ id: 'd1', type: 'diagram', selected: true }], 'd1'],
    [[{ id: 'd1', type: 'diagram', selected: true }, { id: 'n1', type: 'note', selected: true }], null],
    [[{ id: 'n1', type: 'note', selected: true }, { id: 'd1', type: 'diagram' }], null],
    [[{ id: 'd1', type: 'diagram' }], null],
  ])('should find the single selected diagram in %j', (nodes, expected) => {
    expect(singleSelectedDiagram(nodes)).toBe(expected);
  });
});

describe('selectBox', () => {
  it.each([
    ['selects one box, clearing the arrow', edit({ boxIds: ['a'], arrowIndex: 0 }), 'b', false, edit({ boxIds: ['b'] })],
    ['adds a box with the additive flag', edit({ boxIds: ['a'] }), 'b', true, edit({ boxIds: ['a', 'b'] })],
    ['removes a selected box with the additive flag', edit({ boxIds: ['a', 'b'] }), 'a', true, edit({ boxIds: ['b'] })],
    ['takes the first box as the connect start', edit({ connecting: true }), 'a', false, edit({ connecting: true, connectFrom: 'a' })],
    ['clears the start on the same box again', edit({ connecting: true, connectFrom: 'a' }), 'a', false, edit({ connecting: true })],
  ])('%s', (_, state, box, additive, expected) => {
    const outcome = selectBox(state, 'd1', box, additive, content);
    expect(outcome).toEqual({ edit: expected });
  });

  it('should add an arrow from the start to another box and end connecting', () => {
    const outcome = selectBox(edit({ connecting: true, connectFrom: 'b' }), 'd1', 'c', false, content);
    expect(outcome.edit).toEqual(edit());
    expect(outcome.content!.arrows).toEqual([{ from: 'a', to: 'b' }, { from: 'b', to: 'c' }]);
  });

  it('should end connecting without a change when the arrow exists', () => {
    const outcome = selectBox(edit({ connecting: true, connectFrom: 'a' }), 'd1', 'b', false, content);
    expect(outcome).toEqual({ edit: edit() });
  });

  it.each([
    ['another diagram', edit({ nodeId: 'd2' })],
    ['no state', null],
  ])('should do nothing for %s', (_, state) => {
    expect(selectBox(state, 'd1', 'a', false, content)).toEqual({ edit: state });
  });
});

describe('selectBoxes, selectArrow, clearSelection', () => {
  it.each([
    ['selectBoxes sets boxes and clears the arrow', selectBoxes(edit({ arrowIndex: 0 }), 'd1', ['a', 'c']), edit({ boxIds: ['a', 'c'] })],
    ['selectArrow selects the arrow and clears boxes', selectArrow(edit({ boxIds: ['a'] }), 'd1', 0), edit({ arrowIndex: 0 })],
    ['clearSelection clears both', clearSelection(edit({ boxIds: ['a'], arrowIndex: 0 }), 'd1'), edit()],
  ])('%s', (_, result, expected) => {
    expect(result).toEqual(expected);
  });

  it('should do nothing while connecting or for another diagram', () => {
    const connecting = edit({ connecting: true, connectFrom: 'a' });
    expect(selectBoxes(connecting, 'd1', ['b'])).toBe(connecting);
    expect(selectArrow(connecting, 'd1', 0)).toBe(connecting);
    expect(clearSelection(connecting, 'd1')).toBe(connecting);
    const other = edit({ boxIds: ['a'] });
    expect(clearSelection(other, 'd2')).toBe(other);
  });
});

describe('toolbar actions', () => {
  it('should add a box that becomes the only selection, connecting off', () => {
    const outcome = addBoxAction(edit({ connecting: true, connectFrom: 'a', boxIds: ['b'] }), content);
    expect(outcome.edit).toEqual(edit({ boxIds: ['b4'] }));
    expect(outcome.content!.boxes[3]).toEqual({ id: 'b4', text: 'Nova caixa', x: 24, y: 296 });
  });

  it.each([
    ['on', edit({ boxIds: ['a'], arrowIndex: 0 }), edit({ connecting: true })],
    ['off', edit({ connecting: true, connectFrom: 'a' }), edit()],
  ])('should toggle connecting %s, clearing the rest', (_, state, expected) => {
    expect(toggleConnectAction(state)).toEqual({ edit: expected });
  });

  it('should select every box', () => {
    expect(selectAllAction(edit({ arrowIndex: 0 }), content)).toEqual({ edit: edit({ boxIds: ['a', 'b', 'c'] }) });
    const connecting = edit({ connecting: true });
    expect(selectAllAction(connecting, content).edit).toBe(connecting);
    expect(selectAllAction(edit(), { boxes: [], arrows: [] }).edit).toEqual(edit());
  });

  it('should set colour and shape on the selected boxes only', () => {
    const selected = edit({ boxIds: ['a', 'c'] });
    expect(setColorAction(selected, content, '#22c55e').content!.boxes.map((box) => box.color)).toEqual(['#22c55e', '#EF4444', '#22c55e']);
    expect(setShapeAction(selected, content, 'rect').content!.boxes.map((box) => box.shape)).toEqual(['rect', 'diamond', 'rect']);
  });

  it('should delete the selected boxes with their arrows and empty the selection', () => {
    const outcome = deleteBoxesAction(edit({ boxIds: ['b'] }), content);
    expect(outcome.edit).toEqual(edit());
    expect(outcome.content).toEqual({ boxes: [content.boxes[0], content.boxes[2]], arrows: [] });
  });

  it('should delete the selected arrow', () => {
    const outcome = deleteArrowAction(edit({ arrowIndex: 0 }), content);
    expect(outcome).toEqual({ edit: edit(), content: { boxes: content.boxes, arrows: [] } });
  });

  it.each([
    ['colour', () => setColorAction(edit(), content, '#22c55e')],
    ['shape', () => setShapeAction(edit(), content, 'rect')],
    ['delete boxes', () => deleteBoxesAction(edit(), content)],
    ['delete arrow', () => deleteArrowAction(edit(), content)],
  ])('should change nothing for %s without a selection', (_, action) => {
    expect(action()).toEqual({ edit: edit() });
  });
});

describe('markedBoxLook', () => {
  it.each([
    ['the defaults of a plain box', edit({ boxIds: ['a'] }), { color: '#0ea5a4', shape: 'rounded' }],
    ['the colour in lower case', edit({ boxIds: ['b'] }), { color: '#ef4444', shape: 'diamond' }],
    ['nothing for two boxes', edit({ boxIds: ['a', 'b'] }), null],
    ['nothing for a box that is gone', edit({ boxIds: ['zz'] }), null],
  ])('should mark %s', (_, state, expected) => {
    expect(markedBoxLook(state, content)).toEqual(expected);
  });
});
