// Marks the document when the page is drawn by the CPU, so that the theme leaves out its costliest effects.
import { softwareRendering } from '../shell/shell';

export const SOFTWARE_RENDERING_CLASS = 'software-rendering';

/** Sets or clears the mark on the root element from what the shell says. */
export function markSoftwareRendering(root: Element = document.documentElement): void {
  root.classList.toggle(SOFTWARE_RENDERING_CLASS, softwareRendering());
}
