// Runs each built command line in a real shell, with fake agent tools on PATH, to see what the tools receive.
// @ts-nocheck: the page's type check has no Node typings; this file runs only under Vitest in Node.
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildAgentLaunch, type AgentLaunchInput } from './agentLaunch';
import { buildMemoryInstruction } from './memoryInstruction';

// Each fake prints its arguments one per line, then the variable it reads and the first line of the file it names.
const FAKE_TOOLS: Record<string, string> = {
  claude: 'for a in "$@"; do echo "arg=$a"; done',
  codex: 'for a in "$@"; do echo "arg=$a"; done\necho "CODEX_HOME=$CODEX_HOME"\necho "file=$(head -n 1 "$CODEX_HOME/AGENTS.md")"',
  gemini: 'for a in "$@"; do echo "arg=$a"; done\necho "GEMINI_SYSTEM_MD=$GEMINI_SYSTEM_MD"\necho "file=$(head -n 1 "$GEMINI_SYSTEM_MD")"',
};

const userShell = process.env.SHELL && existsSync(process.env.SHELL) ? process.env.SHELL : '/bin/bash';
const shells = [...new Set([userShell, '/bin/sh'])].filter((path) => existsSync(path));

describe.each(shells)('agent command lines in %s', (shellPath) => {
  let root: string;
  let home: string;
  let bin: string;

  beforeAll(() => {
    root = mkdtempSync(join(tmpdir(), 'nalvo-launch-'));
    home = join(root, 'home with space');
    bin = join(root, 'bin');
    mkdirSync(home, { recursive: true });
    mkdirSync(bin);
    for (const [name, body] of Object.entries(FAKE_TOOLS)) {
      writeFileSync(join(bin, name), `#!/bin/sh\n${body}\n`);
      chmodSync(join(bin, name), 0o755);
    }
  });
  afterAll(() => rmSync(root, { recursive: true, force: true }));

  /** Writes the persona files as write_agent_file would, then runs the command line. */
  function launch(input: AgentLaunchInput): { lines: string[]; dataFolder: string } {
    const built = buildAgentLaunch(input);
    const dataFolder = join(home, '.nalvo');
    for (const file of built.files) {
      mkdirSync(dirname(join(dataFolder, file.relPath)), { recursive: true });
      writeFileSync(join(dataFolder, file.relPath), file.content);
    }
    const output = execFileSync(shellPath, ['-c', built.command!], {
      env: { PATH: `${bin}:/usr/bin:/bin`, HOME: home },
      encoding: 'utf8',
    });
    return { lines: output.trim().split('\n'), dataFolder };
  }

  it('should start claude with the model and the path of its persona file', () => {
    const { lines, dataFolder } = launch({ tool: 'claude', model: 'claude-opus-4-8', persona: 'Persona X', id: 'terminal-a-1', memoryInstruction: null });
    const personaPath = join(dataFolder, 'personas/terminal-a-1.md');
    expect(lines).toEqual(['arg=--model', 'arg=claude-opus-4-8', 'arg=--append-system-prompt-file', `arg=${personaPath}`, 'arg=--system-prompt-snapshot', 'arg=off']);
    expect(readFileSync(personaPath, 'utf8').startsWith('Persona X\n\n')).toBe(true);
  });

  it('should start codex with CODEX_HOME naming the folder of its AGENTS.md', () => {
    const memory = buildMemoryInstruction(join(home, '.nalvo/memory/ws-1/terminal-b-2'));
    const { lines, dataFolder } = launch({ tool: 'codex', model: null, persona: null, id: 'terminal-b-2', memoryInstruction: memory });
    expect(lines).toEqual(['arg=--disable', 'arg=daemon_auto_start', 'arg=-c', 'arg=allow_login_shell=false', `CODEX_HOME=${join(dataFolder, 'codex-homes/terminal-b-2')}`, 'file=## Sua memoria persistente']);
  });

  it('should start gemini with GEMINI_SYSTEM_MD naming its persona file, which opens with the preamble', () => {
    const { lines, dataFolder } = launch({ tool: 'gemini', model: 'gemini-3-pro-preview', persona: null, id: 'terminal-c-3', memoryInstruction: null });
    expect(lines[0]).toBe('arg=--model');
    expect(lines[1]).toBe('arg=gemini-3-pro-preview');
    expect(lines[2]).toBe(`GEMINI_SYSTEM_MD=${join(dataFolder, 'personas/terminal-c-3.md')}`);
    expect(lines[3]).toMatch(/^file=Voce e um agente de desenvolvimento/);
  });
});
