import { describe, expect, it } from 'vitest';
import { builtinProfiles } from './builtinProfiles';
import { profileSaveValues, profileTemplate } from './profileEdits';
import { profileIconKind } from './profileIconKind';
import type { LaunchProfile } from './profileTypes';

const user = (name: string, tool: string, icon?: string): LaunchProfile => ({
  name,
  kind: 'terminal',
  template: { kind: 'terminal', cwd: null, command: null, tool, model: null, persona: null, ...(icon ? { icon } : {}) },
  id: 'profile-1-abcd',
});

describe('profileIconKind', () => {
  it.each([
    ['a role with its icon', builtinProfiles()[0], { icon: 'hub' }],
    ['the Shell built-in', builtinProfiles()[6], { drawing: 'shell' }],
    ['the Gemini built-in', builtinProfiles()[9], { drawing: 'gemini' }],
    ['a codex profile whose name mentions claude', user('meu claude', 'codex'), { drawing: 'codex' }],
    ['a shell profile whose name mentions codex', user('Codex manual', 'shell'), { drawing: 'codex' }],
    ['a plain shell profile', user('Logs', 'shell'), { drawing: 'shell' }],
    ['a profile with an icon of its own', user('X', 'shell', 'star'), { icon: 'star' }],
  ])('%s', (_name, profile, expected) => {
    expect(profileIconKind(profile)).toEqual(expected);
  });
});

describe('profileSaveValues', () => {
  it('should store a shell profile with no model and no persona, whatever was typed before switching', () => {
    const save = profileSaveValues({ name: '  Logs ', tool: 'shell', model: 'claude-opus-4-8', persona: 'antes', cwd: null });
    expect(save).toEqual({ name: 'Logs', tool: 'shell', model: null, persona: null, cwd: null });
    expect(profileTemplate(save)).toEqual({ kind: 'terminal', cwd: null, command: null, tool: 'shell', model: null, persona: null });
    expect(Object.keys(profileTemplate(save))).toEqual(['kind', 'cwd', 'command', 'tool', 'model', 'persona']);
  });

  it('should keep a trimmed persona and the tool id as command for an agent tool, carrying the folder', () => {
    const save = profileSaveValues({ name: 'Rev', tool: 'codex', model: 'gpt-5.4', persona: '  Revise.\n', cwd: '~/repo' });
    expect(profileTemplate(save)).toEqual({ kind: 'terminal', cwd: '~/repo', command: 'codex', tool: 'codex', model: 'gpt-5.4', persona: 'Revise.' });
  });

  it('should store a blank persona as null', () => {
    expect(profileSaveValues({ name: 'A', tool: 'claude', model: null, persona: '   ', cwd: null }).persona).toBeNull();
  });
});
