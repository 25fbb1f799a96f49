import { describe, expect, it } from 'vitest';
import { detectAttention, visibleText } from './detectAttention';

const ESC = '\x1b';
const BEL = '\x07';

describe('detectAttention', () => {
  it.each([
    ['plain question with (y/n)', 'Do you want to proceed? (y/n)', true],
    ['question wrapped in colour codes', `${ESC}[1;33mDo you want to proceed?${ESC}[0m ${ESC}[2m(y/n)${ESC}[0m`, true],
    ['numbered menu choice', 'Pick one\n❯ 1. Yes\n  2. No', true],
    ['menu choice without space', '❯2. Não', true],
    ['menu answer sim', '❯ sim', true],
    ['menu answer Não (accent, capital)', '❯ Não', true],
    ['menu answer NAO', '❯   NAO', true],
    ["menu answer Don't", "❯ Don't allow", true],
    ['menu answer prefix only (nothing)', '❯ nothing to do', true],
    ['allow menu', '❯ Allow once', true],
    ['[y/n] in brackets', 'Overwrite file? [Y/n] ', true],
    ['y/n as a word', 'continue y/n', true],
    ['yes/no', 'answer yes/no please', true],
    ['would you like', 'Would you like me to run the tests', true],
    ['continue?', 'Continue? ', true],
    ['press enter', 'Press Enter to continue', true],
    ['allow this', 'Allow this command', true],
    ['approved counts as a substring', 'All changes approved.', true],
    ['plain prompt', 'user@host:~$ ', false],
    ['build output', 'compiling 12 files\nok\n', false],
    ['y/n glued inside a word', 'they/nothing', false],
    ['menu marker alone', '❯ ', false],
    ['empty', '', false],
  ])('%s', (_name, text, expected) => {
    expect(detectAttention(text)).toBe(expected);
  });

  it('does not see a question hidden in an OSC title sequence', () => {
    expect(detectAttention(`${ESC}]0;Do you want coffee?${BEL}$ `)).toBe(false);
    expect(detectAttention(`${ESC}]2;approve${ESC}\\$ `)).toBe(false);
  });

  it('only counts the last 800 visible characters', () => {
    const question = 'Do you want to proceed?';
    expect(detectAttention(question + 'x'.repeat(800))).toBe(false);
    expect(detectAttention(question + 'x'.repeat(800 - question.length))).toBe(true);
  });

  it('counts the tail after stripping, so colour codes do not push a question out', () => {
    const coloured = `${ESC}[31m${'x'.repeat(10)}${ESC}[0m`.repeat(70);
    expect(detectAttention('Do you want to proceed? ' + coloured)).toBe(true);
  });
});

describe('visibleText', () => {
  it('removes CSI sequences with private markers and OSC sequences ended by BEL or ST', () => {
    expect(visibleText(`${ESC}[?25l${ESC}[2J${ESC}[1;1Hhi${ESC}]0;title${BEL}!${ESC}]8;;${ESC}\\`)).toBe('hi!');
  });
});
