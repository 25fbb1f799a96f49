// Configures claude, codex and gemini in a test's HOME to talk to the model stand-ins, with their
// first-run screens (sign-in, onboarding, folder trust, notices) already passed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The CLIs as e2e/package.json pins them.
const AGENT_BIN = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'node_modules', '.bin');

// Keys of the right shape; the stand-ins accept any.
const ANTHROPIC_KEY = 'sk-ant-api03-standin-000000000000000000000000000000000000000000000000';
const OPENAI_KEY = 'sk-standin-00000000000000000000000000000000';
const GEMINI_KEY = 'AIzaStandIn000000000000000000000000000';

function writeJson(file, value) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, JSON.stringify(value, null, 2));
}

function configureClaude(home, folders) {
  const projects = Object.fromEntries(
    folders.map((folder) => [folder, { allowedTools: [], hasTrustDialogAccepted: true, hasCompletedProjectOnboarding: true, projectOnboardingSeenCount: 1 }]),
  );
  writeJson(path.join(home, '.claude.json'), {
    hasCompletedOnboarding: true,
    lastOnboardingVersion: '2.1.349',
    theme: 'dark',
    customApiKeyResponses: { approved: [ANTHROPIC_KEY.slice(-20)], rejected: [] },
    bypassPermissionsModeAccepted: false,
    autoUpdates: false,
    autoModeOptInDismissed: true,
    projects,
  });
  // Auto mode would answer permission questions itself; the tests need claude to ask its user.
  writeJson(path.join(home, '.claude', 'settings.json'), { permissions: { defaultMode: 'default' } });
}

// The codex configuration as a user has it in ~/.codex (or their CODEX_HOME).
export function codexConfig(standIn, folders) {
  const lines = [
    'model = "gpt-5.5"',
    'model_provider = "standin"',
    'check_for_update_on_startup = false',
    // Commands run read-only unless the user approves more, as a careful user has it.
    'approval_policy = "on-request"',
    'sandbox_mode = "read-only"',
    '',
    '[model_providers.standin]',
    'name = "Stand-in"',
    `base_url = "${standIn.url}/v1"`,
    'env_key = "OPENAI_API_KEY"',
    'wire_api = "responses"',
    '',
  ];
  // The notices a user who has run codex before has already answered.
  lines.push('[notice.model_migrations]', '"gpt-5.5" = "gpt-6-sol"', '', '[tui.model_availability_nux]', '"gpt-6.1-sol" = 1', '');
  for (const folder of folders) lines.push(`[projects."${folder}"]`, 'trust_level = "trusted"', '');
  return lines.join('\n');
}

function configureCodex(home, standIn, folders) {
  const folder = path.join(home, '.codex');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'config.toml'), codexConfig(standIn, folders));
}

function configureGemini(home, folders) {
  writeJson(path.join(home, '.gemini', 'settings.json'), {
    security: { auth: { selectedType: 'gemini-api-key' } },
    general: { disableAutoUpdate: true, disableUpdateNag: true },
    privacy: { usageStatisticsEnabled: false },
    ide: { hasSeenNudge: true },
  });
  writeJson(path.join(home, '.gemini', 'trustedFolders.json'), Object.fromEntries(folders.map((folder) => [folder, 'TRUST_FOLDER'])));
}

// Writes each CLI's configuration into `home` for the stand-ins `standIns` ({claude, codex, gemini})
// and trusts `folders`; answers the environment the application (and so its terminals) needs.
export function configureAgentHomes(home, standIns, folders) {
  configureClaude(home, folders);
  configureCodex(home, standIns.codex, folders);
  configureGemini(home, folders);
  return {
    PATH: `${AGENT_BIN}:${path.join(home, 'fake-bin')}:${process.env.PATH}`,
    ANTHROPIC_BASE_URL: standIns.claude.url,
    ANTHROPIC_API_KEY: ANTHROPIC_KEY,
    OPENAI_API_KEY: OPENAI_KEY,
    GEMINI_API_KEY: GEMINI_KEY,
    GOOGLE_GEMINI_BASE_URL: standIns.gemini.url,
    // Nothing but the stand-ins is reachable: no update checks, telemetry or error reports.
    DISABLE_AUTOUPDATER: '1',
    CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: '1',
    DISABLE_TELEMETRY: '1',
    DISABLE_ERROR_REPORTING: '1',
    GEMINI_CLI_NO_RELAUNCH: 'true',
    NO_UPDATE_NOTIFIER: '1',
  };
}
