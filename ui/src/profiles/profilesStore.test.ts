import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle } from '../test/fakeShell';
import { builtinProfiles } from './builtinProfiles';
import { loadProfiles, withAddedProfile, withUpdatedProfile } from './profilesStore';
import { serializeProfiles, type LaunchProfile } from './profileTypes';

const userProfile: LaunchProfile = {
  name: 'Revisor seguro',
  kind: 'terminal',
  template: { kind: 'terminal', cwd: null, command: 'claude', tool: 'claude', model: null, persona: 'Revise.' },
  id: 'profile-x-0001',
};

describe('loadProfiles', () => {
  let logs: Record<'log' | 'warn' | 'error', ReturnType<typeof vi.spyOn>>;
  beforeEach(() => {
    logs = {
      log: vi.spyOn(console, 'log').mockImplementation(() => undefined),
      warn: vi.spyOn(console, 'warn').mockImplementation(() => undefined),
      error: vi.spyOn(console, 'error').mockImplementation(() => undefined),
    };
  });
  afterEach(() => vi.restoreAllMocks());

  it('should write and offer the built-ins when there is no file', async () => {
    const shell = installFakeShell();
    const profiles = await loadProfiles();
    expect(profiles).toEqual(builtinProfiles());
    expect(shell.files.get('profiles.json')).toBe(serializeProfiles(builtinProfiles()));
    expect(logs.log).toHaveBeenCalledWith('[useProfiles] arquivo não existia, populando com defaults');
  });

  it('should put the built-ins in front of stored user profiles and rewrite the file', async () => {
    const shell = installFakeShell({ 'profiles.json': serializeProfiles([userProfile]) });
    const profiles = await loadProfiles();
    await settle();
    expect(profiles.map((profile) => profile.id)).toEqual([...builtinProfiles().map((profile) => profile.id), userProfile.id]);
    expect(shell.files.get('profiles.json')).toBe(serializeProfiles(profiles));
  });

  it('should not rewrite a file that matches the built-ins', async () => {
    const shell = installFakeShell({ 'profiles.json': serializeProfiles([...builtinProfiles(), userProfile]) });
    await loadProfiles();
    await settle();
    expect(shell.callsOf('write_profiles')).toEqual([]);
  });

  it.each([
    ['text that is not JSON', '{oops', 'error', '[useProfiles] JSON inválido, caindo pra defaults:'],
    ['profiles that are not an array', '{"version":1,"profiles":{}}', 'warn', '[useProfiles] formato inválido, caindo pra defaults'],
    ['a JSON null', 'null', 'warn', '[useProfiles] formato inválido, caindo pra defaults'],
  ] as const)('should use the built-ins without touching the file for %s', async (_name, text, level, message) => {
    const shell = installFakeShell({ 'profiles.json': text });
    expect(await loadProfiles()).toEqual(builtinProfiles());
    await settle();
    expect(shell.callsOf('write_profiles')).toEqual([]);
    expect(logs[level].mock.calls[0][0]).toBe(message);
  });

  it('should use the built-ins in memory when the read fails', async () => {
    const shell = installFakeShell();
    shell.override('read_profiles', () => {
      throw 'sem acesso';
    });
    expect(await loadProfiles()).toEqual(builtinProfiles());
    expect(shell.callsOf('write_profiles')).toEqual([]);
    expect(logs.error).toHaveBeenCalledWith('[useProfiles] falha ao ler profiles, usando defaults só em memória:', 'sem acesso');
  });

  it('should still offer the built-ins when writing the defaults fails', async () => {
    const shell = installFakeShell();
    shell.override('write_profiles', () => {
      throw 'disco cheio';
    });
    expect(await loadProfiles()).toEqual(builtinProfiles());
    expect(logs.error).toHaveBeenCalledWith('[useProfiles] falha ao salvar defaults:', 'disco cheio');
  });
});

describe('profile list edits', () => {
  it('should append a new profile with a fresh id as its last key', () => {
    const { id: _id, ...withoutId } = userProfile;
    const { profiles, added } = withAddedProfile([userProfile], withoutId);
    expect(profiles).toHaveLength(2);
    expect(Object.keys(added)).toEqual(['name', 'kind', 'template', 'id']);
    expect(added.id).toMatch(/^profile-[0-9a-z]+-[0-9a-z]{1,4}$/);
  });

  it('should replace the whole template of the patched profile only', () => {
    const template = { kind: 'terminal', cwd: null, command: null, tool: 'shell', model: null, persona: null };
    const [updated] = withUpdatedProfile([userProfile], userProfile.id, { name: 'Shell', template });
    expect(updated).toEqual({ ...userProfile, name: 'Shell', template });
  });
});
