// xterm repaints its selection after every scroll by redrawing every row, even when nothing is or was
// selected; for a terminal that keeps printing that doubles the rows drawn each frame.

type SelectionPoint = [number, number] | undefined;

/** The part of xterm's render service that takes selection changes. */
export interface SelectionRedraws {
  handleSelectionChanged(start: SelectionPoint, end: SelectionPoint, columnSelectMode: boolean): void;
}

/** Lets a change from no selection to no selection through only once; every other change goes on as before. */
export function skipEmptySelectionRedraws(renderService: SelectionRedraws): void {
  const redraw = renderService.handleSelectionChanged.bind(renderService);
  let drawnEmpty = false;
  renderService.handleSelectionChanged = (start, end, columnSelectMode) => {
    const empty = start === undefined && end === undefined;
    if (empty && drawnEmpty) return;
    drawnEmpty = empty;
    redraw(start, end, columnSelectMode);
  };
}

/** The render service inside an xterm instance, when the installed xterm has the shape this relies on. */
export function xtermRenderService(terminal: object): SelectionRedraws | null {
  const service = (terminal as { _core?: { _renderService?: Partial<SelectionRedraws> } })._core?._renderService;
  return typeof service?.handleSelectionChanged === 'function' ? (service as SelectionRedraws) : null;
}
