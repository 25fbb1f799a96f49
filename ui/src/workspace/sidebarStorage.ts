// The one local-storage key that remembers whether the sidebar is expanded.

export const SIDEBAR_KEY = 'nalvo.sidebarExpanded';

interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function pageStorage(): StorageLike | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored key decides; the document's value applies only while the key is absent. */
export function initialSidebarExpanded(documentValue: boolean, storage: StorageLike | null = pageStorage()): boolean {
  const stored = storage?.getItem(SIDEBAR_KEY) ?? null;
  if (stored === null) return documentValue;
  return stored === 'true';
}

export function storeSidebarExpanded(expanded: boolean, storage: StorageLike | null = pageStorage()): void {
  try {
    storage?.setItem(SIDEBAR_KEY, expanded ? 'true' : 'false');
  } catch {
    // A full or blocked storage only loses the preference.
  }
}
