// Reading and writing the profile file through the store; every failure falls back to the built-ins.
import { keepCopyBeforeSaving } from '../safety/keepCopy';
import { invoke } from '../shell/shell';
import { builtinProfiles } from './builtinProfiles';
import { mergeBuiltinProfiles } from './mergeBuiltinProfiles';
import { makeProfileId, serializeProfiles, type LaunchProfile } from './profileTypes';

export interface LoadedProfiles {
  profiles: LaunchProfile[];
  /** The file's text when the page could not use it: a copy of it is kept before it is first saved over. */
  unusableText: string | null;
}

const usable = (profiles: LaunchProfile[]): LoadedProfiles => ({ profiles, unusableText: null });

/** Reads the profile file and brings it up to date; writes it back when the built-ins changed it. */
export async function loadProfiles(): Promise<LoadedProfiles> {
  let text: string | null;
  try {
    text = await invoke<string | null>('read_profiles');
  } catch (error) {
    // No text to copy: the store keeps the file it could not read beside it before writing over it.
    console.error('[useProfiles] falha ao ler profiles, usando defaults só em memória:', error);
    return usable(builtinProfiles());
  }
  if (text === null || text === undefined) {
    console.log('[useProfiles] arquivo não existia, populando com defaults');
    const defaults = builtinProfiles();
    try {
      await invoke('write_profiles', { content: serializeProfiles(defaults) });
    } catch (error) {
      console.error('[useProfiles] falha ao salvar defaults:', error);
    }
    return usable(defaults);
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.error('[useProfiles] JSON inválido, caindo pra defaults:', error);
    return { profiles: builtinProfiles(), unusableText: text };
  }
  const stored = (parsed as { profiles?: unknown } | null)?.profiles;
  if (!Array.isArray(stored)) {
    console.warn('[useProfiles] formato inválido, caindo pra defaults');
    return { profiles: builtinProfiles(), unusableText: text };
  }
  const { merged, added } = mergeBuiltinProfiles(stored as LaunchProfile[]);
  if (added) {
    invoke('write_profiles', { content: serializeProfiles(merged) }).catch((error) =>
      console.error('[useProfiles] falha ao salvar built-ins mesclados:', error),
    );
  }
  return usable(merged);
}

/**
 * A saver of the whole list (callers do not wait). Over a file the page could not use, the first
 * save keeps a copy of it first, and no save writes over it when that copy cannot be kept.
 */
export function profilesSaver(unusableText: string | null): (profiles: LaunchProfile[]) => void {
  let ready: Promise<boolean> | null = unusableText === null ? Promise.resolve(true) : null;
  let refused = false;
  return (profiles) => {
    ready ??= keepCopyBeforeSaving('[useProfiles]', 'profiles.json', unusableText!);
    const content = serializeProfiles(profiles);
    void ready.then((allowed) => {
      if (!allowed) {
        if (!refused) console.error('[useProfiles] profiles.json inválido no disco; alterações não serão gravadas sobre ele');
        refused = true;
        return;
      }
      invoke('write_profiles', { content }).catch((error) => console.error('[useProfiles] falha ao salvar:', error));
    });
  };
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
