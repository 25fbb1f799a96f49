// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import themeCss from './theme.css?raw';
import { installFakeShell } from '../test/fakeShell';
import { markSoftwareRendering, SOFTWARE_RENDERING_CLASS } from './softwareRendering';

// jsdom drops backdrop-filter from computed styles but keeps custom properties, so the theme is
// loaded with the property under another name.
const PROBE = '--probe-backdrop-filter';

function backdropFilter(): string {
  const style = document.createElement('style');
  style.textContent = themeCss.replace(/\bbackdrop-filter\s*:/g, `${PROBE}:`);
  document.head.appendChild(style);
  const backdrop = document.createElement('div');
  backdrop.className = 'dialog-backdrop';
  document.body.appendChild(backdrop);
  return getComputedStyle(backdrop).getPropertyValue(PROBE).trim();
}

describe('markSoftwareRendering', () => {
  afterEach(() => {
    document.documentElement.className = '';
    document.head.innerHTML = '';
    document.body.innerHTML = '';
  });

  it.each<[string, boolean | undefined, boolean, string]>([
    ['drawn by the CPU', true, true, 'none'],
    ['drawn by the graphics card', false, false, 'blur(2px)'],
    ['drawn by a shell that does not say', undefined, false, 'blur(2px)'],
  ])('should draw the dialog backdrop of a page %s as the theme says', (_name, software, marked, filter) => {
    const fake = installFakeShell();
    if (software !== undefined) fake.api.softwareRendering = software;
    markSoftwareRendering();
    expect(document.documentElement.classList.contains(SOFTWARE_RENDERING_CLASS)).toBe(marked);
    expect(backdropFilter()).toBe(filter);
  });
});
