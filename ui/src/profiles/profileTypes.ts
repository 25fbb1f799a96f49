// The profile file and its records: named presets for a new terminal.
import type { AgentToolId } from '../nodes/nodeData';

export interface ProfileTemplate {
  kind: string;
  cwd: string | null;
  command?: string | null;
  tool: AgentToolId | string;
  model?: string | null;
  icon?: string;
  persona?: string | null;
}

export interface LaunchProfile {
  id: string;
  name: string;
  description?: string;
  kind: string;
  category?: string;
  builtin?: boolean;
  template: ProfileTemplate;
}

export interface ProfilesDocument {
  version: number;
  profiles: LaunchProfile[];
}

/** The profile file's text: version 1 and the whole list, 2-space indentation. */
export function serializeProfiles(profiles: LaunchProfile[]): string {
  const document: ProfilesDocument = { version: 1, profiles };
  return JSON.stringify(document, null, 2);
}

/** A new user profile id: the time in base 36 and four random base-36 characters. */
export function makeProfileId(now: number = Date.now(), random: number = Math.random()): string {
  return `profile-${now.toString(36)}-${random.toString(36).slice(2, 6)}`;
}
