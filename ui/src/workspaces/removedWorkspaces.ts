// Workspaces being deleted: from their removal on, nothing is written for them again, so a late
// save or an unmount flush cannot bring their files back after the delete commands ran.
const removed = new Set<string>();

export function markWorkspaceRemoved(id: string): void {
  removed.add(id);
}

export function isWorkspaceRemoved(id: string | null): boolean {
  return id !== null && removed.has(id);
}
