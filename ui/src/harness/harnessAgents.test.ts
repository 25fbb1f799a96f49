import { describe, expect, it } from 'vitest';
import { analyzeHarness, detectHarnessHub, parseHarnessAgents, resolveModelAlias, type HarnessAgent } from './harnessAgents';

const agent = (name: string, body = '', description = ''): HarnessAgent => ({ name, description, model: null, tools: [], body });

describe('resolveModelAlias', () => {
  it.each([
    [null, null],
    [undefined, null],
    ['', null],
    ['   ', null],
    ['opus', 'claude-opus-4-8'],
    ['OPUS', 'claude-opus-4-8'],
    [' Sonnet ', 'claude-sonnet-4-6'],
    ['haiku', 'claude-haiku-4-5-20251001'],
    ['  claude-opus-4-7 ', 'claude-opus-4-7'],
    ['inherit', 'inherit'],
    ['constructor', 'constructor'],
  ])('%s should give %s', (value, expected) => {
    expect(resolveModelAlias(value)).toBe(expected);
  });
});

describe('parseHarnessAgents', () => {
  it('should read name, description, model, tools and body from the front matter', () => {
    const [parsed] = parseHarnessAgents([
      { filename: 'rev.md', content: '---\nname: reviewer\ndescription: Revisa PRs.\nmodel: Opus\ntools: Read, , Grep ,Bash\n---\n\nRevise.' },
    ]);
    expect(parsed).toEqual({ name: 'reviewer', description: 'Revisa PRs.', model: 'claude-opus-4-8', tools: ['Read', 'Grep', 'Bash'], body: 'Revise.' });
  });

  it.each([
    ['no front matter', 'coder.md', 'Escreva código.', { name: 'coder', description: '', model: null, tools: [], body: 'Escreva código.' }],
    ['an empty name and model', 'Tester.MD', '---\nname:\nmodel:   \n---\nTeste.', { name: 'Tester', model: null }],
    ['CRLF line endings', 'crlf.md', '---\r\nname: outro\r\nmodel: opus\r\n---\r\nCorpo', { name: 'crlf', model: null }],
    ['a file name padded with blanks', ' spaced .md', 'x', { name: 'spaced' }],
  ])('should handle %s', (_name, filename, content, expected) => {
    expect(parseHarnessAgents([{ filename, content }])[0]).toMatchObject(expected);
  });

  it('should skip items that are not definition files', () => {
    expect(parseHarnessAgents([{ filename: 'a.md', content: 'a' }, { filename: 3 } as never]).map((a) => a.name)).toEqual(['a']);
  });
});

describe('detectHarnessHub', () => {
  it.each([
    ['one agent', [agent('solo', 'fala com solo')], null],
    ['the planner naming both others', [agent('coder'), agent('planner', 'Peça ao Coder e ao TESTER.'), agent('tester')], 'planner'],
    ['two agents naming each other: the first in file order', [agent('a1', 'chame b1'), agent('b1', 'chame a1')], 'a1'],
    ['four agents whose best count is 1', [agent('w', 'x'), agent('x', 'y'), agent('y', 'z'), agent('z', 'w')], null],
    ['all counts zero', [agent('p'), agent('q')], null],
    ['a mention in the description', [agent('lead', '', 'coordena dev e qa'), agent('dev'), agent('qa')], 'lead'],
    ['a later agent with a strictly higher count', [agent('a', 'b'), agent('b', 'a c'), agent('c')], 'b'],
  ])('should find the hub with %s', (_name, agents, hub) => {
    expect(detectHarnessHub(agents)).toBe(hub);
  });

  it('should not count an agent naming itself', () => {
    expect(detectHarnessHub([agent('ana', 'eu sou ana'), agent('bia', '')])).toBeNull();
  });

  it('should analyse files into agents and hub', () => {
    const analysis = analyzeHarness([
      { filename: 'coder.md', content: 'Codifique.' },
      { filename: 'planner.md', content: 'Delegue ao coder e ao tester.' },
      { filename: 'tester.md', content: 'Teste.' },
    ]);
    expect(analysis.agents.map((a) => a.name)).toEqual(['coder', 'planner', 'tester']);
    expect(analysis.hubName).toBe('planner');
  });
});
