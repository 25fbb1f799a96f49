// Reading and writing the profile file through the store; every failure falls back to the built-ins.
import { invoke } from '../shell/shell';
import { builtinProfiles } from './builtinProfiles';
import { mergeBuiltinProfiles } from './mergeBuiltinProfiles';
import { makeProfileId, serializeProfiles, type LaunchProfile } from './profileTypes';

/** Reads the profile file and brings it up to date; writes it back when the built-ins changed it. */
export async function loadProfiles(): Promise<LaunchProfile[]> {
  let text: string | null;
  try {
    text = await invoke<string | null>('read_profiles');
  } catch (error) {
    console.error('[useProfiles] falha ao ler profiles, usando defaults só em memória:', error);
    return builtinProfiles();
  }
  if (text === null || text === undefined) {
    console.log('[useProfiles] arquivo não existia, populando com defaults');
    const defaults = builtinProfiles();
    try {
      await invoke('write_profiles', { content: serializeProfiles(defaults) });
    } catch (error) {
      console.error('[useProfiles] falha ao salvar defaults:', error);
    }
    return defaults;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.error('[useProfiles] JSON inválido, caindo pra defaults:', error);
    return builtinProfiles();
  }
  const stored = (parsed as { profiles?: unknown } | null)?.profiles;
  if (!Array.isArray(stored)) {
    console.warn('[useProfiles] formato inválido, caindo pra defaults');
    return builtinProfiles();
  }
  const { merged, added } = mergeBuiltinProfiles(stored as LaunchProfile[]);
  if (added) {
    invoke('write_profiles', { content: serializeProfiles(merged) }).catch((error) =>
      console.error('[useProfiles] falha ao salvar built-ins mesclados:', error),
    );
  }
  return merged;
}

/** Writes the whole list; callers do not wait. */
export function saveProfiles(profiles: LaunchProfile[]): void {
  invoke('write_profiles', { content: serializeProfiles(profiles) }).catch((error) => console.error('[useProfiles] falha ao salvar:', error));
}

export type NewProfile = Omit<LaunchProfile, 'id'>;

/** The list with a new user profile appended; its id goes last among its keys. */
export function withAddedProfile(profiles: LaunchProfile[], profile: NewProfile): { profiles: LaunchProfile[]; added: LaunchProfile } {
  const added = { ...profile, id: makeProfileId() } as LaunchProfile;
  return { profiles: [...profiles, added], added };
}

/** The list with one profile's keys replaced by the patch's (a template replaces the whole template). */
export function withUpdatedProfile(profiles: LaunchProfile[], id: string, patch: Partial<LaunchProfile>): LaunchProfile[] {
  return profiles.map((profile) => (profile.id === id ? { ...profile, ...patch } : profile));
}

export function withoutProfile(profiles: LaunchProfile[], id: string): LaunchProfile[] {
  return profiles.filter((profile) => profile.id !== id);
}
