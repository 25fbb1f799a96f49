// Line drawings of the creation tools.
const common = { viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', strokeWidth: 1.8, strokeLinecap: 'round', strokeLinejoin: 'round' } as const;

export const ToolIcons = {
  select: () => (
    <svg {...common} aria-hidden="true"><path d="M5 3l13 7.5-5.8 1.3L9.6 18z" /></svg>
  ),
  terminal: () => (
    <svg {...common} aria-hidden="true"><path d="M5 7l5 5-5 5" /><path d="M12 18h7" /></svg>
  ),
  note: () => (
    <svg {...common} aria-hidden="true"><path d="M6 3h9l4 4v14H6z" /><path d="M15 3v4h4" /></svg>
  ),
  text: () => (
    <svg {...common} aria-hidden="true"><path d="M5 5h14" /><path d="M12 5v14" /></svg>
  ),
  diagram: () => (
    <svg {...common} aria-hidden="true"><rect x="3" y="3" width="7" height="6" rx="1" /><rect x="14" y="15" width="7" height="6" rx="1" /><path d="M6.5 9v9H14" /></svg>
  ),
  sketch: () => (
    <svg {...common} aria-hidden="true"><path d="M4 20l1-4L16 5l3 3L8 19z" /><path d="M14 7l3 3" /></svg>
  ),
};
