import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { builtinProfiles } from '../profiles/builtinProfiles';
import { applyProfile } from '../profiles/applyProfile';
import { AgentNameLookup } from './agentNameLookup';
import { cleanFolder, duplicateName, openedFields, stripWrappingQuotes, subagentCollision } from './terminalDialogFields';

const node = (id: string, kind: string, label: string) => ({ id, data: { kind, label } });
const profile = (id: string) => builtinProfiles().find((entry) => entry.id === id)!;

describe('dialog text rules', () => {
  it.each([
    ['"~/Projetos/a b"', '~/Projetos/a b'],
    ["'~/x'", '~/x'],
    ['"~/x\'', '"~/x\''],
    ['"', '"'],
    ['""', ''],
    ['~/x', '~/x'],
  ])('stripWrappingQuotes(%j) is %j', (text, expected) => {
    expect(stripWrappingQuotes(text)).toBe(expected);
  });

  it('should clean a folder by trimming, unquoting and trimming again', () => {
    expect(cleanFolder('  " ~/repo "  ')).toBe('~/repo');
  });

  it('should report a name taken by a terminal or note, trimmed and case-insensitively', () => {
    const nodes = [node('t1', 'terminal', 'Dev'), node('d1', 'diagram', 'mapa')];
    expect(duplicateName('  dev ', nodes)).toBe('dev');
    expect(duplicateName('mapa', nodes)).toBeNull();
    expect(duplicateName('   ', nodes)).toBeNull();
  });

  it('should warn when the lower-cased name is a subagent of the folder', () => {
    expect(subagentCollision(' Reviewer ', ['planner', 'reviewer'])).toBe('Reviewer');
    expect(subagentCollision('coder', ['reviewer'])).toBeNull();
    expect(subagentCollision('', [''])).toBeNull();
  });
});

describe('applyProfile', () => {
  it('should fill the role QA: name, claude, its model, persona and icon; keep the folder', () => {
    const fields = applyProfile({ ...openedFields('~/repo'), initialCommand: 'htop' }, profile('builtin-role-qa'));
    expect(fields).toMatchObject({
      name: 'QA',
      cwd: '~/repo',
      tool: 'claude',
      model: 'claude-haiku-4-5-20251001',
      icon: 'bug_report',
      initialCommand: '',
      selectedProfileId: 'builtin-role-qa',
    });
    expect(fields.persona).toBe(profile('builtin-role-qa').template.persona);
  });

  it('should fill Claude Code with no model, persona or icon', () => {
    const fields = applyProfile({ ...openedFields(null), model: 'x', persona: 'p', icon: 'star' }, profile('builtin-claude-code'));
    expect(fields).toMatchObject({ name: 'Claude Code', tool: 'claude', model: null, persona: null, icon: null });
  });

  it("should take a shell profile's command and folder", () => {
    const custom = {
      name: 'Logs',
      kind: 'terminal',
      template: { kind: 'terminal', cwd: '/var/log', command: 'tail -f syslog', tool: 'shell', model: null, persona: null },
      id: 'profile-1',
    };
    expect(applyProfile(openedFields('~'), custom)).toMatchObject({ name: 'Logs', cwd: '/var/log', tool: 'shell', initialCommand: 'tail -f syslog' });
  });
});

describe('AgentNameLookup', () => {
  let shell: FakeShell;
  let received: string[][];
  let lookup: AgentNameLookup;

  beforeEach(() => {
    vi.useFakeTimers();
    shell = installFakeShell();
    received = [];
    lookup = new AgentNameLookup((names) => received.push(names));
  });
  afterEach(() => vi.useRealTimers());

  it('should ask 250 ms after the last folder change, with the cleaned folder or null', async () => {
    lookup.schedule('"~/a"');
    vi.advanceTimersByTime(200);
    lookup.schedule(' "~/b" ');
    vi.advanceTimersByTime(249);
    expect(shell.callsOf('list_agent_names')).toEqual([]);
    vi.advanceTimersByTime(1);
    lookup.schedule('   ');
    vi.advanceTimersByTime(250);
    expect(shell.callsOf('list_agent_names').map((call) => call.args)).toEqual([{ cwd: '~/b' }, { cwd: null }]);
  });

  it('should drop an answer whose folder text changed before it came', async () => {
    const answers: Array<(names: string[]) => void> = [];
    shell.override('list_agent_names', () => new Promise((resolve) => answers.push(resolve)));
    lookup.schedule('~/old');
    vi.advanceTimersByTime(250);
    lookup.schedule('~/new');
    vi.advanceTimersByTime(250);
    await settle();
    answers[1](['fresh']);
    answers[0](['stale']);
    await settle();
    expect(received).toEqual([['fresh']]);
  });

  it('should drop an answer that comes after the dialog closed', async () => {
    let answer: (names: string[]) => void = () => undefined;
    shell.override('list_agent_names', () => new Promise((resolve) => (answer = resolve)));
    lookup.schedule('~/x');
    vi.advanceTimersByTime(250);
    lookup.close();
    answer(['late']);
    await settle();
    expect(received).toEqual([]);
  });

  it('should empty the list when the lookup fails', async () => {
    shell.override('list_agent_names', () => {
      throw 'falhou';
    });
    lookup.schedule('~/x');
    vi.advanceTimersByTime(250);
    await settle();
    expect(received).toEqual([[]]);
  });
});
