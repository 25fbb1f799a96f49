// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ReactFlowProvider, type NodeProps } from '@xyflow/react';
import { useCallback, useMemo, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { NodeCallbacksProvider, type NodeCallbacks } from '../canvas/NodeCallbacks';
import type { CanvasNode } from '../workspace/workspaceDocument';
import type { DiagramDocument } from './diagramDocument';
import { DiagramEditScope } from './DiagramEditScope';
import { DiagramNode } from './DiagramNode';

beforeAll(() => {
  // jsdom has no pointer events; mouse events carry everything the editor reads.
  const target = window as unknown as { PointerEvent?: unknown };
  if (!target.PointerEvent) {
    target.PointerEvent = class extends MouseEvent {
      pointerId: number;
      constructor(type: string, init: PointerEventInit = {}) {
        super(type, init);
        this.pointerId = init.pointerId ?? 1;
      }
    };
  }
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(cleanup);

interface Mounted {
  patches: Array<Record<string, unknown>>;
  content(): DiagramDocument;
  container: HTMLElement;
}

/** Mounts one selected diagram node with the editing scope, applying every patch like the canvas does. */
function mount(initial: unknown, label = 'diagrama-1'): Mounted {
  const patches: Array<Record<string, unknown>> = [];
  let latest: CanvasNode[] = [];
  function Harness() {
    const [nodes, setNodes] = useState<CanvasNode[]>([
      { id: 'd1', type: 'diagram', selected: true, position: { x: 0, y: 0 }, data: { id: 'd1', kind: 'diagram', label, content: initial } } as CanvasNode,
    ]);
    latest = nodes;
    const onUpdate = useCallback((id: string, patch: Record<string, unknown>) => {
      patches.push(patch);
      setNodes((current) => current.map((node) => (node.id === id ? { ...node, data: { ...node.data, ...patch } } : node)));
    }, []);
    const callbacks = useMemo<NodeCallbacks>(
      () => ({ onUpdate, onClose: () => {}, onEditorFocus: () => {}, onEditorBlur: () => {}, onOpenMemory: () => {}, onOpenHtmlFullscreen: () => {}, onOpenBrowser: () => {}, workspaceId: 'ws-1' }),
      [onUpdate],
    );
    return (
      <ReactFlowProvider>
        <NodeCallbacksProvider value={callbacks}>
          <DiagramEditScope nodes={nodes} onUpdate={onUpdate} editorFocused={false}>
            {nodes.map((node) => (
              <DiagramNode key={node.id} {...({ id: node.id, data: node.data, selected: false, type: 'diagram' } as unknown as NodeProps<CanvasNode>)} />
            ))}
          </DiagramEditScope>
        </NodeCallbacksProvider>
      </ReactFlowProvider>
    );
  }
  const { container } = render(<Harness />);
  return { patches, content: () => latest[0].data.content as DiagramDocument, container };
}

const positioned: DiagramDocument = {
  boxes: [
    { id: 'a', text: 'A', x: 24, y: 24 },
    { id: 'b', text: 'B', x: 24, y: 160 },
    { id: 'c', text: 'C', x: 230, y: 160 },
  ],
  arrows: [{ from: 'a', to: 'b' }],
};

const box = (container: HTMLElement, id: string) => container.querySelector(`[data-box-id="${id}"]`) as SVGGElement;
const selectedIds = (container: HTMLElement) => [...container.querySelectorAll('.diagram-box.selected')].map((element) => element.getAttribute('data-box-id'));

function press(element: Element, from: [number, number], to: [number, number] = from, shiftKey = false) {
  fireEvent.pointerDown(element, { button: 0, clientX: from[0], clientY: from[1], pointerId: 1 });
  fireEvent.pointerMove(element, { button: 0, clientX: to[0], clientY: to[1], pointerId: 1 });
  fireEvent.pointerUp(element, { button: 0, clientX: to[0], clientY: to[1], pointerId: 1, shiftKey });
}

const toolbarButton = (name: string) => screen.getByRole('button', { name });

describe('DiagramNode', () => {
  it('should lay out a diagram without coordinates and store the positions', () => {
    const mounted = mount({ boxes: [{ id: 'a', text: 'Inicio' }, { id: 'b', text: 'Fim' }], arrows: [{ from: 'a', to: 'b' }] });
    expect(mounted.patches).toHaveLength(1);
    expect(mounted.content().boxes).toEqual([
      { id: 'a', text: 'Inicio', x: 24, y: 24 },
      { id: 'b', text: 'Fim', x: 24, y: 160 },
    ]);
    expect(box(mounted.container, 'b').getAttribute('transform')).toBe('translate(24 160)');
  });

  it('should not write a fully positioned diagram back', () => {
    expect(mount(positioned).patches).toEqual([]);
  });

  it('should select a box on a release within 2 units and drag it from 3 units on', () => {
    const mounted = mount(positioned);
    press(box(mounted.container, 'a'), [100, 100], [102, 98]);
    expect(selectedIds(mounted.container)).toEqual(['a']);
    expect(mounted.patches).toEqual([]);

    press(box(mounted.container, 'b'), [100, 100], [103, 100]);
    expect(mounted.content().boxes[1]).toEqual({ id: 'b', text: 'B', x: 27, y: 160 });
    expect(selectedIds(mounted.container)).toEqual(['a']);
  });

  it('should add a box to the selection with Shift', () => {
    const mounted = mount(positioned);
    press(box(mounted.container, 'a'), [0, 0]);
    press(box(mounted.container, 'c'), [0, 0], [0, 0], true);
    expect(selectedIds(mounted.container)).toEqual(['a', 'c']);
  });

  it('should move the whole selection when dragging one of its boxes, and an unselected box alone', () => {
    const mounted = mount(positioned);
    act(() => toolbarButton('Selecionar todas as caixas (pra mover em conjunto)').click());
    press(box(mounted.container, 'b'), [0, 0], [10, 20]);
    expect(mounted.content().boxes.map((entry) => [entry.x, entry.y])).toEqual([[34, 44], [34, 180], [240, 180]]);

    press(box(mounted.container, 'a'), [0, 0]);
    press(box(mounted.container, 'c'), [0, 0], [-30, 0]);
    expect(mounted.content().boxes.map((entry) => entry.x)).toEqual([34, 34, 210]);
    expect(selectedIds(mounted.container)).toEqual(['a']);
  });

  it('should show the drag preview and change nothing when the offset rounds back to zero', () => {
    const mounted = mount(positioned);
    const target = box(mounted.container, 'a');
    fireEvent.pointerDown(target, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(target, { button: 0, clientX: 40, clientY: 0 });
    expect(target.getAttribute('transform')).toBe('translate(64 24)');
    fireEvent.pointerMove(target, { button: 0, clientX: 0.4, clientY: -0.3 });
    fireEvent.pointerUp(target, { button: 0, clientX: 0.4, clientY: -0.3 });
    expect(mounted.patches).toEqual([]);
    expect(box(mounted.container, 'a').getAttribute('transform')).toBe('translate(24 24)');
    expect(selectedIds(mounted.container)).toEqual([]);
  });

  it('should draw two opposite arrows as curves and a single one straight', () => {
    const both = mount({ ...positioned, arrows: [{ from: 'a', to: 'b' }, { from: 'b', to: 'a' }, { from: 'b', to: 'c' }] });
    const paths = [...both.container.querySelectorAll('.diagram-arrow-line')].map((path) => path.getAttribute('d')!);
    expect(paths[0]).toContain(' Q ');
    expect(paths[1]).toContain(' Q ');
    expect(paths[2]).toMatch(/^M \S+ \S+ L \S+ \S+$/);
    expect(paths[0].split(' ')[4]).not.toBe(paths[1].split(' ')[4]);
    expect(both.container.querySelector('.diagram-arrow-line')!.getAttribute('marker-end')).toBe('url(#arrow-d1)');
  });

  it('should cut a long text in a diamond but not in a rectangle', () => {
    const text = 'abcdefghijklmnopqrst';
    const mounted = mount({ boxes: [{ id: 'r', text, x: 0, y: 0, shape: 'rect' }, { id: 'd', text, x: 0, y: 100, shape: 'diamond' }], arrows: [] });
    const shown = [...mounted.container.querySelectorAll('.diagram-box-text')].map((element) => element.textContent);
    expect(shown).toEqual([text, 'abcdefghijklmno…']);
  });

  it.each([
    ['a 3 by 10 rectangle selects what it overlaps', [30, 20], [33, 30], ['a']],
    ['a 3 by 3 rectangle clears the selection', [20, 20], [23, 23], []],
    ['a rectangle over nothing clears the selection', [300, 10], [320, 30], []],
  ] as Array<[string, [number, number], [number, number], string[]]>)('%s', (_, from, to, expected) => {
    const mounted = mount(positioned);
    press(box(mounted.container, 'c'), [0, 0]);
    press(mounted.container.querySelector('.diagram-background')!, from, to);
    expect(selectedIds(mounted.container)).toEqual(expected);
  });

  it('should draw the selection rectangle while the pointer moves', () => {
    const mounted = mount(positioned);
    const background = mounted.container.querySelector('.diagram-background')!;
    fireEvent.pointerDown(background, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(background, { button: 0, clientX: 60, clientY: 40 });
    const rect = mounted.container.querySelector('.diagram-marquee')!;
    expect(['x', 'y', 'width', 'height'].map((key) => rect.getAttribute(key))).toEqual(['10', '10', '50', '30']);
  });

  it('should connect two boxes in connect mode, drawing no rectangle and opening no editor', () => {
    const mounted = mount(positioned);
    act(() => toolbarButton('Conectar caixas (clique na origem e no destino)').click());
    expect(screen.getByText('clique na origem')).toBeTruthy();
    const background = mounted.container.querySelector('.diagram-background')!;
    fireEvent.pointerDown(background, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(background, { button: 0, clientX: 50, clientY: 50 });
    expect(mounted.container.querySelector('.diagram-marquee')).toBeNull();
    fireEvent.doubleClick(box(mounted.container, 'b'));
    expect(mounted.container.querySelector('input')).toBeNull();

    press(box(mounted.container, 'b'), [0, 0]);
    expect(screen.getByText('clique no destino')).toBeTruthy();
    expect(box(mounted.container, 'b').classList.contains('connect-from')).toBe(true);
    press(box(mounted.container, 'c'), [0, 0]);
    expect(mounted.content().arrows).toEqual([{ from: 'a', to: 'b' }, { from: 'b', to: 'c' }]);
    expect(screen.queryByText('clique na origem')).toBeNull();
  });

  it('should rename a box on leaving its editor and ignore an empty text', () => {
    const mounted = mount(positioned);
    fireEvent.doubleClick(box(mounted.container, 'a'));
    const input = mounted.container.querySelector('.diagram-box-input') as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: '  Começo  ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.blur(input);
    expect(mounted.content().boxes[0].text).toBe('Começo');

    fireEvent.doubleClick(box(mounted.container, 'b'));
    const second = mounted.container.querySelector('.diagram-box-input') as HTMLInputElement;
    fireEvent.change(second, { target: { value: '   ' } });
    fireEvent.blur(second);
    expect(mounted.content().boxes[1].text).toBe('B');
    expect(mounted.container.querySelector('.diagram-box-input')).toBeNull();
  });

  it('should leave the box text as it was when the editor is cancelled with Esc', () => {
    const mounted = mount(positioned);
    fireEvent.doubleClick(box(mounted.container, 'a'));
    const input = mounted.container.querySelector('.diagram-box-input') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'Outro' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    fireEvent.blur(input);
    expect(mounted.patches).toEqual([]);
  });

  it('should remove the label key when an arrow label is cleared', () => {
    const mounted = mount({ ...positioned, arrows: [{ from: 'a', to: 'b', label: 'sim' }] });
    fireEvent.doubleClick(mounted.container.querySelector('.diagram-arrow-label')!);
    const input = mounted.container.querySelector('.diagram-label-input') as HTMLInputElement;
    expect(input.value).toBe('sim');
    fireEvent.change(input, { target: { value: '  ' } });
    fireEvent.blur(input);
    expect(mounted.content().arrows).toEqual([{ from: 'a', to: 'b' }]);
    expect('label' in mounted.content().arrows[0]).toBe(false);
  });

  it('should select an arrow on a click and delete it from the toolbar', () => {
    const mounted = mount(positioned);
    fireEvent.click(mounted.container.querySelector('.diagram-arrow-hit')!);
    expect(mounted.container.querySelector('.diagram-arrow.selected')).not.toBeNull();
    expect(screen.getByText('seta · duplo-clique rotula')).toBeTruthy();
    act(() => toolbarButton('Apagar seta').click());
    expect(mounted.content().arrows).toEqual([]);
  });

  it('should show the empty state and replace it with the drawing when a box is added', () => {
    const mounted = mount({ boxes: [], arrows: [] });
    expect(mounted.container.querySelector('.diagram-empty')!.textContent).toBe('Diagrama vazio — selecione e use ＋ na barra acima');
    act(() => toolbarButton('Adicionar caixa').click());
    expect(mounted.container.querySelector('.diagram-empty')).toBeNull();
    expect(mounted.content().boxes).toEqual([{ id: 'b1', text: 'Nova caixa', x: 24, y: 24 }]);
    expect(selectedIds(mounted.container)).toEqual(['b1']);
  });

  it('should recolour, reshape and delete the selected boxes from the toolbar', () => {
    const mounted = mount(positioned);
    press(box(mounted.container, 'a'), [0, 0]);
    expect(toolbarButton('Forma: rounded').getAttribute('aria-pressed')).toBe('true');
    act(() => toolbarButton('Cor da caixa #ef4444').click());
    act(() => toolbarButton('Forma: diamond').click());
    expect(mounted.content().boxes[0]).toEqual({ id: 'a', text: 'A', x: 24, y: 24, color: '#ef4444', shape: 'diamond' });
    expect(toolbarButton('Cor da caixa #ef4444').classList.contains('marked')).toBe(true);
    act(() => toolbarButton('Apagar caixa').click());
    expect(mounted.content()).toEqual({ boxes: [positioned.boxes[1], positioned.boxes[2]], arrows: [] });
  });

  it('should rename the node through its label and keep it on Esc', () => {
    const mounted = mount(positioned);
    fireEvent.doubleClick(screen.getByTitle('Duplo-clique pra renomear'));
    const input = screen.getByRole('textbox', { name: 'Nome do diagrama' });
    fireEvent.change(input, { target: { value: ' Fluxo ' } });
    fireEvent.blur(input);
    expect(mounted.patches).toEqual([{ label: 'Fluxo' }]);

    fireEvent.doubleClick(screen.getByTitle('Duplo-clique pra renomear'));
    const again = screen.getByRole('textbox', { name: 'Nome do diagrama' });
    fireEvent.change(again, { target: { value: 'Outro' } });
    fireEvent.keyDown(again, { key: 'Escape' });
    fireEvent.blur(again);
    expect(mounted.patches).toHaveLength(1);
  });

  it('should show no selection and change nothing without an editing scope', () => {
    const onUpdate = vi.fn();
    const callbacks = { onUpdate, onClose: () => {}, onEditorFocus: () => {}, onEditorBlur: () => {}, onOpenMemory: () => {}, onOpenHtmlFullscreen: () => {}, onOpenBrowser: () => {}, workspaceId: null };
    const props = { id: 'd1', data: { id: 'd1', kind: 'diagram', label: 'd', content: positioned }, selected: false, type: 'diagram' } as unknown as NodeProps<CanvasNode>;
    const { container } = render(
      <ReactFlowProvider>
        <NodeCallbacksProvider value={callbacks}>
          <DiagramNode {...props} />
        </NodeCallbacksProvider>
      </ReactFlowProvider>,
    );
    press(box(container, 'a'), [0, 0]);
    fireEvent.click(container.querySelector('.diagram-arrow-hit')!);
    expect(selectedIds(container)).toEqual([]);
    expect(container.querySelector('.diagram-arrow.selected')).toBeNull();
    expect(onUpdate).not.toHaveBeenCalled();
  });
});
