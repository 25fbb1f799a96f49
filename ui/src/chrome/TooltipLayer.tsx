// Shows every tooltip of the page after a delay, in the page's own style, instead of the web view's.
import { useEffect, useState } from 'react';
import { TOOLTIP_DELAY_MS, tooltipPlacement, type TooltipState } from './tooltip';

function tipOwner(start: EventTarget | null, attributes: string[]): HTMLElement | null {
  let element = start instanceof Element ? start : null;
  while (element) {
    if (element instanceof HTMLElement || element instanceof SVGElement) {
      if (attributes.some((name) => element!.hasAttribute(name))) return element as HTMLElement;
    }
    element = element.parentElement;
  }
  return null;
}

export function TooltipLayer() {
  const [tip, setTip] = useState<TooltipState | null>(null);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const cancel = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    };
    const hide = () => {
      cancel();
      setTip(null);
    };
    const onOver = (event: MouseEvent) => {
      const owner = tipOwner(event.target, ['title', 'data-tip']);
      if (!owner) return;
      // Moving the text out of "title" keeps the web view's own tooltip from showing.
      if (owner.hasAttribute('title')) {
        owner.setAttribute('data-tip', owner.getAttribute('title') ?? '');
        owner.removeAttribute('title');
      }
      const text = owner.getAttribute('data-tip') ?? '';
      if (text === '') return;
      cancel();
      timer = setTimeout(() => {
        timer = null;
        const placement = tooltipPlacement(owner.getBoundingClientRect(), window.innerWidth, window.innerHeight);
        if (placement) setTip({ text: owner.getAttribute('data-tip') ?? text, ...placement });
      }, TOOLTIP_DELAY_MS);
    };
    const onOut = (event: MouseEvent) => {
      const owner = tipOwner(event.target, ['data-tip']);
      if (!owner) return;
      if (event.relatedTarget instanceof Node && owner.contains(event.relatedTarget)) return;
      hide();
    };
    document.addEventListener('mouseover', onOver);
    document.addEventListener('mouseout', onOut);
    document.addEventListener('mousedown', hide, true);
    window.addEventListener('blur', hide);
    return () => {
      cancel();
      document.removeEventListener('mouseover', onOver);
      document.removeEventListener('mouseout', onOut);
      document.removeEventListener('mousedown', hide, true);
      window.removeEventListener('blur', hide);
    };
  }, []);

  if (!tip) return null;
  return (
    <div className={`tooltip${tip.above ? ' above' : ''}`} role="tooltip" style={{ left: tip.x, top: tip.y }}>
      {tip.text}
    </div>
  );
}
