import { describe, expect, it } from 'vitest';
import { builtinProfiles } from './builtinProfiles';
import { mergeBuiltinProfiles } from './mergeBuiltinProfiles';
import type { LaunchProfile } from './profileTypes';

const userProfile: LaunchProfile = {
  name: 'Meu shell',
  kind: 'terminal',
  template: { kind: 'terminal', cwd: null, command: null, tool: 'shell', model: null, persona: null },
  id: 'profile-abc-1234',
};
const ids = (profiles: LaunchProfile[]) => profiles.map((profile) => profile.id);
const builtinIds = ids(builtinProfiles());

describe('mergeBuiltinProfiles', () => {
  it('should leave a list that matches the current built-ins exactly as it is', () => {
    const stored = [...builtinProfiles(), userProfile];
    const result = mergeBuiltinProfiles(stored);
    expect(result.added).toBe(false);
    expect(result.merged).toBe(stored);
  });

  it('should put the ten built-ins in front of a list of user profiles only', () => {
    const result = mergeBuiltinProfiles([userProfile]);
    expect(result.added).toBe(true);
    expect(ids(result.merged)).toEqual([...builtinIds, userProfile.id]);
  });

  it('should replace a stored built-in that differs by its current definition, in place', () => {
    const stored = [userProfile, ...builtinProfiles()];
    const dev = stored.find((profile) => profile.id === 'builtin-role-dev')!;
    dev.template = { ...dev.template, model: 'claude-opus-4-7' };
    const result = mergeBuiltinProfiles(stored);
    expect(result.added).toBe(true);
    expect(ids(result.merged)).toEqual([userProfile.id, ...builtinIds]);
    expect(result.merged.find((profile) => profile.id === 'builtin-role-dev')!.template.model).toBe('claude-sonnet-4-6');
  });

  it('should count a stored built-in whose keys are in another order as changed', () => {
    const stored = builtinProfiles().map((profile) =>
      profile.id === 'builtin-shell' ? { builtin: true, ...profile } : profile,
    );
    expect(mergeBuiltinProfiles(stored).added).toBe(true);
    expect(JSON.stringify(mergeBuiltinProfiles(stored).merged)).toBe(JSON.stringify(builtinProfiles()));
  });

  it('should drop a stored built-in whose id no longer exists and keep user profiles with any id', () => {
    const retired: LaunchProfile = { ...userProfile, id: 'builtin-role-old', builtin: true };
    const userWithBuiltinLikeId: LaunchProfile = { ...userProfile, id: 'builtin-role-mine' };
    const result = mergeBuiltinProfiles([...builtinProfiles(), retired, userWithBuiltinLikeId]);
    expect(result.added).toBe(true);
    expect(ids(result.merged)).toEqual([...builtinIds, 'builtin-role-mine']);
  });

  it('should put only the missing built-ins in front, in built-in order', () => {
    const stored = builtinProfiles().filter((profile) => profile.id !== 'builtin-role-brain' && profile.id !== 'builtin-codex');
    const result = mergeBuiltinProfiles([userProfile, ...stored]);
    expect(ids(result.merged).slice(0, 3)).toEqual(['builtin-role-brain', 'builtin-codex', userProfile.id]);
  });
});

describe('builtinProfiles', () => {
  it('should write role and tool built-ins with their keys in the stored order', () => {
    const [brain] = builtinProfiles();
    const shell = builtinProfiles()[6];
    expect(Object.keys(brain)).toEqual(['id', 'name', 'description', 'kind', 'category', 'builtin', 'template']);
    expect(Object.keys(brain.template)).toEqual(['kind', 'cwd', 'tool', 'model', 'icon', 'persona']);
    expect(Object.keys(shell)).toEqual(['id', 'name', 'description', 'kind', 'template', 'builtin']);
    expect(Object.keys(shell.template)).toEqual(['kind', 'cwd', 'command', 'tool']);
    expect(shell.description).toBe('Shell puro na pasta do usuario');
  });

  it('should give every persona an opening line, an empty line and four "- " lines, without a final line feed', () => {
    for (const profile of builtinProfiles().slice(0, 6)) {
      const lines = profile.template.persona!.split('\n');
      expect(lines).toHaveLength(6);
      expect(lines[1]).toBe('');
      expect(lines.slice(2).every((line) => line.startsWith('- '))).toBe(true);
    }
  });
});
