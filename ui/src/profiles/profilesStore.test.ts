import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { builtinProfiles } from './builtinProfiles';
import { loadProfiles, profilesSaver, withAddedProfile, withUpdatedProfile } from './profilesStore';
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
    const { profiles } = await loadProfiles();
    expect(profiles).toEqual(builtinProfiles());
    expect(shell.files.get('profiles.json')).toBe(serializeProfiles(builtinProfiles()));
    expect(logs.log).toHaveBeenCalledWith('[useProfiles] arquivo não existia, populando com defaults');
  });

  it('should put the built-ins in front of stored user profiles and rewrite the file', async () => {
    const shell = installFakeShell({ 'profiles.json': serializeProfiles([userProfile]) });
    const { profiles } = await loadProfiles();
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
    expect(await loadProfiles()).toEqual({ profiles: builtinProfiles(), unusableText: text });
    await settle();
    expect(shell.callsOf('write_profiles')).toEqual([]);
    expect(logs[level].mock.calls[0][0]).toBe(message);
  });

  it('should use the built-ins in memory when the read fails', async () => {
    const shell = installFakeShell();
    shell.override('read_profiles', () => {
      throw 'sem acesso';
    });
    expect(await loadProfiles()).toEqual({ profiles: builtinProfiles(), unusableText: null });
    expect(shell.callsOf('write_profiles')).toEqual([]);
    expect(logs.error).toHaveBeenCalledWith('[useProfiles] falha ao ler profiles, usando defaults só em memória:', 'sem acesso');
  });

  it('should still offer the built-ins when writing the defaults fails', async () => {
    const shell = installFakeShell();
    shell.override('write_profiles', () => {
      throw 'disco cheio';
    });
    expect((await loadProfiles()).profiles).toEqual(builtinProfiles());
    expect(logs.error).toHaveBeenCalledWith('[useProfiles] falha ao salvar defaults:', 'disco cheio');
  });
});

describe('profilesSaver', () => {
  beforeEach(() => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  const names = (shell: FakeShell) => shell.calls.map((call) => call.name);

  it.each([
    ['text that is not JSON', '{oops'],
    ['profiles that are not an array', '{"version":1,"profiles":{}}'],
  ])('should keep a copy of a file holding %s before the first save over it, and only then', async (_name, text) => {
    const shell = installFakeShell({ 'profiles.json': text });
    const save = profilesSaver((await loadProfiles()).unusableText);
    save([userProfile]);
    save([]);
    await settle();
    const copies = [...shell.files.keys()].filter((key) => key.startsWith('profiles.json.invalid-'));
    expect(copies.map((key) => shell.files.get(key))).toEqual([text]);
    expect(names(shell)).toEqual(['read_profiles', 'write_agent_file', 'write_profiles', 'write_profiles']);
    expect(shell.files.get('profiles.json')).toBe(serializeProfiles([]));
  });

  it('should not write over an unusable file whose copy cannot be kept', async () => {
    const shell = installFakeShell({ 'profiles.json': '{oops' });
    shell.override('write_agent_file', () => {
      throw 'criar dir do agent file: negado';
    });
    const save = profilesSaver((await loadProfiles()).unusableText);
    save([userProfile]);
    save([]);
    await settle();
    expect(shell.callsOf('write_profiles')).toEqual([]);
    expect(shell.files.get('profiles.json')).toBe('{oops');
    expect(console.error).toHaveBeenCalledWith('[useProfiles] profiles.json inválido no disco; alterações não serão gravadas sobre ele');
  });

  it('should write at once and keep no copy when the file was usable or could not be read', async () => {
    const shell = installFakeShell();
    profilesSaver(null)([userProfile]);
    await settle();
    expect(names(shell)).toEqual(['write_profiles']);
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
