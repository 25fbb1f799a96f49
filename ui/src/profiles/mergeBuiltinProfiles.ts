// Brings a stored profile list up to date with the current built-ins.
import { builtinProfiles } from './builtinProfiles';
import type { LaunchProfile } from './profileTypes';

export interface MergedProfiles {
  merged: LaunchProfile[];
  /** True when `merged` differs from the stored list and must be written back. */
  added: boolean;
}

/**
 * Drops stored built-ins that no longer exist, replaces the others by their current definition, and puts
 * missing built-ins in front; the user's profiles keep their order.
 */
export function mergeBuiltinProfiles(stored: LaunchProfile[], current: LaunchProfile[] = builtinProfiles()): MergedProfiles {
  const currentById = new Map(current.map((profile) => [profile.id, profile]));
  let changed = false;
  const remaining: LaunchProfile[] = [];
  for (const profile of stored) {
    if (profile?.builtin !== true) {
      remaining.push(profile);
      continue;
    }
    const definition = currentById.get(profile.id);
    if (!definition) {
      changed = true;
      continue;
    }
    if (JSON.stringify(profile) !== JSON.stringify(definition)) changed = true;
    remaining.push(definition);
  }
  const presentIds = new Set(remaining.map((profile) => profile?.id));
  const missing = current.filter((profile) => !presentIds.has(profile.id));
  if (missing.length === 0 && !changed) return { merged: stored, added: false };
  return { merged: [...missing, ...remaining], added: true };
}
