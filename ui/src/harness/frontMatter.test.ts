import { describe, expect, it } from 'vitest';
import { parseFrontMatter } from './frontMatter';

const keysOf = (text: string) => Object.fromEntries(parseFrontMatter(text).keys);

describe('parseFrontMatter', () => {
  it.each([
    ['a plain text', 'Só instruções.\n', {}, 'Só instruções.\n'],
    ['an unclosed front matter', '---\nname: x\nsem fim', {}, '---\nname: x\nsem fim'],
    ['keys and a body', '---\nname: planner\nmodel:opus\n---\n\n  Planeje.\n', { name: 'planner', model: 'opus' }, 'Planeje.\n'],
    ['a closing line that ends the file', '---\nname: a\n---', { name: 'a' }, ''],
    ['an empty front matter', '---\n---\ncorpo', {}, 'corpo'],
    ['trimmed values and a repeated key', '---\nname:   first  \nname: second\n---\nb', { name: 'second' }, 'b'],
    ['a continued value', '---\ndescription: Coordena\n  os especialistas\n\n  e revisa\n---\nb', { description: 'Coordena os especialistas e revisa' }, 'b'],
    ['list items that are ignored', '---\ntools: Read\n- Write\nmodel: haiku\n---\nb', { tools: 'Read', model: 'haiku' }, 'b'],
    ['an indented line before any key', '---\n  solto\nname: x\n---\nb', { name: 'x' }, 'b'],
    ['lines that are not key lines', '---\n1name: x\nmy key: y\nok_key-2: z\n---\nb', { 'ok_key-2': 'z' }, 'b'],
    ['carriage returns before the line feeds', '---\r\nname: x\r\nmodel: opus\r\n---\r\nCorpo\r\n', {}, 'Corpo\r\n'],
  ])('should read %s', (_name, text, keys, body) => {
    expect(keysOf(text)).toEqual(keys);
    expect(parseFrontMatter(text).body).toBe(body);
  });
});
