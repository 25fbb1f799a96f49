import { describe, expect, it } from 'vitest';
import { EFFICIENCY_BLOCK, GEMINI_PREAMBLE, buildAgentLaunch } from './agentLaunch';
import { buildMemoryInstruction } from './memoryInstruction';

const memory = buildMemoryInstruction('/home/u/.nalvo/memory/ws-1/X');

describe('buildAgentLaunch', () => {
  it('should build the claude command with model and persona file', () => {
    const launch = buildAgentLaunch({ tool: 'claude', model: 'claude-opus-4-8', persona: 'Você revisa.', id: 'X', memoryInstruction: memory });
    expect(launch.command).toBe('claude --model claude-opus-4-8 --append-system-prompt-file "$HOME/.nalvo/personas/X.md" --system-prompt-snapshot off');
    expect(launch.files).toEqual([{ relPath: 'personas/X.md', content: `Você revisa.\n\n${memory}\n\n${EFFICIENCY_BLOCK}` }]);
  });

  it('should build the codex command with CODEX_HOME and AGENTS.md', () => {
    const launch = buildAgentLaunch({ tool: 'codex', model: null, persona: null, id: 'X', memoryInstruction: memory });
    expect(launch.command).toBe('export CODEX_HOME="$HOME/.nalvo/codex-homes/X"; codex --disable daemon_auto_start -c allow_login_shell=false');
    expect(launch.files).toEqual([{ relPath: 'codex-homes/X/AGENTS.md', content: `${memory}\n\n${EFFICIENCY_BLOCK}` }]);
  });

  it('should build the gemini command with GEMINI_SYSTEM_MD and a file that starts with the preamble', () => {
    const launch = buildAgentLaunch({ tool: 'gemini', model: 'gemini-3-pro-preview', persona: '  Papel.  ', id: 'X', memoryInstruction: null });
    expect(launch.command).toBe('export GEMINI_SYSTEM_MD="$HOME/.nalvo/personas/X.md"; gemini --model gemini-3-pro-preview');
    expect(launch.files).toEqual([{ relPath: 'personas/X.md', content: `${GEMINI_PREAMBLE}\n\nPapel.\n\n${EFFICIENCY_BLOCK}` }]);
  });

  it.each([
    ['a model of another tool', 'gpt-5.5'],
    ['a hand-made model', 'claude-opus-9'],
    ['a blank model', '   '],
  ])('should leave %s out of the command', (_name, model) => {
    const launch = buildAgentLaunch({ tool: 'claude', model, persona: null, id: 'X', memoryInstruction: null });
    expect(launch.command).toBe('claude --append-system-prompt-file "$HOME/.nalvo/personas/X.md" --system-prompt-snapshot off');
  });

  it('should accept a listed model with surrounding blanks', () => {
    const launch = buildAgentLaunch({ tool: 'codex', model: ' gpt-5.4-mini ', persona: null, id: 'X', memoryInstruction: null });
    expect(launch.command).toBe('export CODEX_HOME="$HOME/.nalvo/codex-homes/X"; codex --model gpt-5.4-mini --disable daemon_auto_start -c allow_login_shell=false');
  });

  it('should always write a persona file, with only the efficiency block when nothing else is given', () => {
    const launch = buildAgentLaunch({ tool: 'claude', model: null, persona: '   ', id: 'X', memoryInstruction: '' });
    expect(launch.files).toEqual([{ relPath: 'personas/X.md', content: EFFICIENCY_BLOCK }]);
  });

  it.each([['shell'], ['vim'], ['']])('should give no command and no files for the tool %j', (tool) => {
    expect(buildAgentLaunch({ tool, model: 'x', persona: 'p', id: 'X', memoryInstruction: memory })).toEqual({ command: null, files: [] });
  });
});

describe('buildMemoryInstruction', () => {
  it('should give ten lines with a single "/" before each file name and no backslash, from a folder ending in one', () => {
    const text = buildMemoryInstruction('C:\\Users\\u\\.nalvo\\memory\\ws-1\\X\\');
    const lines = text.split('\n');
    expect(lines).toHaveLength(10);
    expect(text).not.toContain('\\');
    expect(lines[4]).toContain('(C:/Users/u/.nalvo/memory/ws-1/X/MEMORY.md)');
    expect(lines.slice(5, 8)).toEqual([
      '- C:/Users/u/.nalvo/memory/ws-1/X/project.md — o que voce sabe sobre o projeto',
      '- C:/Users/u/.nalvo/memory/ws-1/X/feedback.md — correcoes e aprendizados que recebeu',
      '- C:/Users/u/.nalvo/memory/ws-1/X/user.md — preferencias do usuario',
    ]);
    expect(text.endsWith('crie-os conforme aprende.')).toBe(true);
  });

  it('should drop every trailing "/" of a POSIX folder', () => {
    expect(buildMemoryInstruction('/home/u/m//').split('\n')[5]).toBe('- /home/u/m/project.md — o que voce sabe sobre o projeto');
  });
});
