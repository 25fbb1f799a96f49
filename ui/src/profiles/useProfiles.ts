// The canvas screen's launch profiles: read once per mount, every change written whole.
import { useCallback, useEffect, useRef, useState } from 'react';
import { loadProfiles, profilesSaver, withAddedProfile, withoutProfile, withUpdatedProfile, type NewProfile } from './profilesStore';
import type { LaunchProfile } from './profileTypes';

export interface ProfilesHandle {
  profiles: LaunchProfile[];
  loading: boolean;
  addProfile(profile: NewProfile): LaunchProfile;
  updateProfile(id: string, patch: Partial<LaunchProfile>): void;
  removeProfile(id: string): void;
}

export function useProfiles(): ProfilesHandle {
  const [profiles, setProfiles] = useState<LaunchProfile[]>([]);
  const [loading, setLoading] = useState(true);
  const latest = useRef<LaunchProfile[]>([]);
  const save = useRef(profilesSaver(null));

  useEffect(() => {
    let mounted = true;
    void loadProfiles().then((loaded) => {
      if (!mounted) return;
      latest.current = loaded.profiles;
      save.current = profilesSaver(loaded.unusableText);
      setProfiles(loaded.profiles);
      setLoading(false);
    });
    return () => {
      mounted = false;
    };
  }, []);

  const commit = useCallback((next: LaunchProfile[]) => {
    latest.current = next;
    setProfiles(next);
    save.current(next);
  }, []);

  const addProfile = useCallback(
    (profile: NewProfile) => {
      const { profiles: next, added } = withAddedProfile(latest.current, profile);
      commit(next);
      return added;
    },
    [commit],
  );
  const updateProfile = useCallback((id: string, patch: Partial<LaunchProfile>) => commit(withUpdatedProfile(latest.current, id, patch)), [commit]);
  const removeProfile = useCallback((id: string) => commit(withoutProfile(latest.current, id)), [commit]);

  return { profiles, loading, addProfile, updateProfile, removeProfile };
}
