import { describe, expect, it } from 'vitest';
import { terminalKeyAction, type KeyEventLike } from './terminalKeys';

const key = (init: Partial<KeyEventLike>): KeyEventLike => ({ type: 'keydown', key: 'a', ctrlKey: false, altKey: false, ...init });

describe('terminalKeyAction', () => {
  it.each([
    ['Ctrl+V pastes', key({ key: 'v', ctrlKey: true }), false, 'paste'],
    ['Ctrl+Shift+V pastes like Ctrl+V', key({ key: 'V', ctrlKey: true }), false, 'paste'],
    ['Ctrl+Alt+V goes to the view', key({ key: 'v', ctrlKey: true, altKey: true }), false, 'pass'],
    ['Ctrl+C with a selection copies', key({ key: 'c', ctrlKey: true }), true, 'copy'],
    ['Ctrl+C without a selection interrupts', key({ key: 'c', ctrlKey: true }), false, 'pass'],
    ['Ctrl+Shift+C with a selection copies', key({ key: 'C', ctrlKey: true }), true, 'copy'],
    ['key-up of Ctrl+V is left alone', key({ type: 'keyup', key: 'v', ctrlKey: true }), false, 'pass'],
    ['plain v is typed', key({ key: 'v' }), false, 'pass'],
    ['other Ctrl keys reach the view', key({ key: 'd', ctrlKey: true }), true, 'pass'],
    ['Ctrl+T is left to the canvas', key({ key: 't', ctrlKey: true }), false, 'canvas'],
    ['Ctrl+Shift+N is left to the canvas', key({ key: 'N', ctrlKey: true }), false, 'canvas'],
    ['Ctrl+Alt+T is left to the canvas too', key({ key: 't', ctrlKey: true, altKey: true }), false, 'canvas'],
    ['plain t is typed', key({ key: 't' }), false, 'pass'],
  ] as const)('%s', (_name, event, hasSelection, expected) => {
    expect(terminalKeyAction(event, hasSelection)).toBe(expected);
  });
});
