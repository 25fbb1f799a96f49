import { describe, expect, it } from 'vitest';
import { normalizeDiagram, slugifyBoxText } from './normalizeDiagram';

const boxesOf = (boxes: unknown[]) => normalizeDiagram({ boxes, arrows: [] }).boxes;
const threeBoxes = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
const arrowsOf = (arrows: unknown[], boxes: unknown[] = threeBoxes) => normalizeDiagram({ boxes, arrows }).arrows;

describe('normalizeDiagram', () => {
  it.each([
    ['null', null],
    ['a number', 42],
    ['a string', '{"boxes":[]}'],
    ['an array', [{ id: 'a' }]],
    ['an empty object', {}],
    ['lists of the wrong type', { boxes: { id: 'a' }, arrows: 'a->b' }],
  ])('should give an empty document for %s', (_, value) => {
    expect(normalizeDiagram(value)).toEqual({ boxes: [], arrows: [] });
  });

  it('should read the document the bridge writes by default', () => {
    const text = '{"boxes":[{"id":"a","text":"Inicio"},{"id":"b","text":"Fim"}],"arrows":[{"from":"a","to":"b"}]}';
    expect(normalizeDiagram(JSON.parse(text))).toEqual({
      boxes: [
        { id: 'a', text: 'Inicio' },
        { id: 'b', text: 'Fim' },
      ],
      arrows: [{ from: 'a', to: 'b' }],
    });
  });

  describe('boxes', () => {
    it.each([
      ['the id from accented text', [{ text: 'Início do Fluxo' }], [{ id: 'inicio-do-fluxo', text: 'Início do Fluxo' }]],
      ['"box" for text without letters or digits', [{ text: '!!!' }], [{ id: 'box', text: '!!!' }]],
      ['a numbered second id for the same text', [{ text: 'A' }, { text: 'A' }], [{ id: 'a', text: 'A' }, { id: 'a-2', text: 'A' }]],
      ['counted ids, then used as text', [{}, { x: 1 }], [{ id: 'b1', text: 'b1' }, { id: 'b2', text: 'b2' }]],
      ['a numbered id when a generated one is taken', [{ id: 'b1' }, {}], [{ id: 'b1', text: 'b1' }, { id: 'b1-2', text: 'b1-2' }]],
      ['a generated id and the blanks kept for blank text', [{ text: '   ' }], [{ id: 'b1', text: '   ' }]],
      ['the trimmed id', [{ id: '  a  ', text: 'A' }], [{ id: 'a', text: 'A' }]],
      ['a generated id for a blank id', [{ id: '  ', text: 'Olá' }], [{ id: 'ola', text: 'Olá' }]],
      ['a generated id for an id that is not text', [{ id: 7, text: 'Sete' }], [{ id: 'sete', text: 'Sete' }]],
      ['the label as text', [{ id: 'f', label: 'Fim' }], [{ id: 'f', text: 'Fim' }]],
      ['the label when text is not a string', [{ id: 'f', text: 5, label: 'Fim' }], [{ id: 'f', text: 'Fim' }]],
      ['the text over the label', [{ id: 'f', text: 'Texto', label: 'Fim' }], [{ id: 'f', text: 'Texto' }]],
      ['a second -n suffix counting on', [{ id: 'a' }, { id: 'a' }, { id: 'a' }], [{ id: 'a', text: 'a' }, { id: 'a-2', text: 'a-2' }, { id: 'a-3', text: 'a-3' }]],
      ['only known keys', [{ id: 'a', text: 'A', extra: 1, width: 300 }], [{ id: 'a', text: 'A' }]],
    ])('should give %s', (_, input, expected) => {
      expect(boxesOf(input)).toEqual(expected);
    });

    it('should skip entries that are null or not objects and keep array entries', () => {
      expect(boxesOf([null, 3, 'a', { id: 'a' }, []])).toEqual([
        { id: 'a', text: 'a' },
        { id: 'b1', text: 'b1' },
      ]);
    });

    it.each([
      ['both finite numbers', { x: 10.5, y: -3 }, { x: 10.5, y: -3 }],
      ['only x', { x: 10 }, {}],
      ['x as a string of digits', { x: '10', y: 20 }, {}],
      ['an infinite y', { x: 10, y: Infinity }, {}],
      ['a NaN x', { x: NaN, y: 1 }, {}],
    ])('should keep a position only from %s', (_, position, expected) => {
      const [box] = boxesOf([{ id: 'a', text: 'A', ...position }]);
      expect(box).toEqual({ id: 'a', text: 'A', ...expected });
    });

    it.each([
      ['#12345', true],
      ['#ABCDEF12', true],
      ['#abc', true],
      ['#ab', false],
      ['red', false],
      ['#GGG', false],
      ['#abcdefabc', false],
      [12, false],
    ])('should keep the colour %s: %s', (color, kept) => {
      const [box] = boxesOf([{ id: 'a', text: 'A', color }]);
      expect('color' in box).toBe(kept);
      if (kept) expect(box.color).toBe(color);
    });

    it.each([
      ['rounded', true],
      ['rect', true],
      ['ellipse', true],
      ['diamond', true],
      ['circle', false],
      ['Rect', false],
    ])('should keep the shape %s: %s', (shape, kept) => {
      expect('shape' in boxesOf([{ id: 'a', text: 'A', shape }])[0]).toBe(kept);
    });

    it('should write keys in the stored order', () => {
      const [box] = boxesOf([{ shape: 'rect', color: '#fff', y: 2, x: 1, text: 'A', id: 'a' }]);
      expect(Object.keys(box)).toEqual(['id', 'text', 'x', 'y', 'color', 'shape']);
    });
  });

  describe('arrows', () => {
    it.each([
      ['an arrow to itself', [{ from: 'a', to: 'a' }], []],
      ['an arrow to a missing box', [{ from: 'a', to: 'z' }], []],
      ['an arrow without ends', [{ label: 'x' }], []],
      ['ends that are not text', [{ from: 1, to: 2 }], []],
      ['null and non-object entries', [null, 'a->b', 5], []],
      ['ends trimmed', [{ from: ' a ', to: '\tb ' }], [{ from: 'a', to: 'b' }]],
      ['the label trimmed', [{ from: 'a', to: 'b', label: '  sim ' }], [{ from: 'a', to: 'b', label: 'sim' }]],
      ['no blank label', [{ from: 'a', to: 'b', label: '   ' }], [{ from: 'a', to: 'b' }]],
      ['no label that is not text', [{ from: 'a', to: 'b', label: 3 }], [{ from: 'a', to: 'b' }]],
      ['only known keys', [{ from: 'a', to: 'b', color: 'red' }], [{ from: 'a', to: 'b' }]],
      [
        'a repeated pair once, taking the later label',
        [{ from: 'a', to: 'b' }, { from: 'a', to: 'b', label: 'sim' }],
        [{ from: 'a', to: 'b', label: 'sim' }],
      ],
      [
        'a repeated pair with the first label',
        [{ from: 'a', to: 'b', label: 'um' }, { from: 'a', to: 'b', label: 'dois' }],
        [{ from: 'a', to: 'b', label: 'um' }],
      ],
      ['both directions', [{ from: 'a', to: 'b' }, { from: 'b', to: 'a' }], [{ from: 'a', to: 'b' }, { from: 'b', to: 'a' }]],
    ])('should give %s', (_, input, expected) => {
      expect(arrowsOf(input)).toEqual(expected);
    });

    it('should attach a repeated id to the first box that bore it', () => {
      const document = normalizeDiagram({ boxes: [{ id: 'a', text: 'Um' }, { id: 'a', text: 'Dois' }, { id: 'c' }], arrows: [{ from: 'a', to: 'c' }, { from: 'a-2', to: 'c' }] });
      expect(document.boxes.map((box) => box.id)).toEqual(['a', 'a-2', 'c']);
      expect(document.arrows).toEqual([{ from: 'a', to: 'c' }, { from: 'a-2', to: 'c' }]);
    });
  });

  it('should give the same document when normalised twice', () => {
    const once = normalizeDiagram({ boxes: [{ text: 'A' }, { text: 'A' }, {}, { label: 'L', x: 1, y: 2, color: '#fff' }], arrows: [{ from: 'a', to: 'a-2', label: ' x ' }] });
    expect(normalizeDiagram(once)).toEqual(once);
  });

  it('should leave its argument unchanged', () => {
    const value = { boxes: [{ id: ' a ', text: 'A' }, { id: 'b' }], arrows: [{ from: 'a', to: 'b' }, { from: 'a', to: 'b', label: 'x' }] };
    const copy = JSON.parse(JSON.stringify(value));
    normalizeDiagram(value);
    expect(value).toEqual(copy);
  });
});

describe('slugifyBoxText', () => {
  it.each([
    ['Início do Fluxo', 'inicio-do-fluxo'],
    ['!!!', 'box'],
    ['', 'box'],
    ['  Ação: Pagar  ', 'acao-pagar'],
    ['Über__Größe', 'uber-gro-e'],
    ['API v2.0', 'api-v2-0'],
    ['abcdefghijklmnopqrstuvwxyz', 'abcdefghijklmnopqrstuvwx'],
    ['abcdefghijklmnopqrstuvw xyz', 'abcdefghijklmnopqrstuvw-'],
    ['日本語', 'box'],
  ])('should turn %j into %j', (text, slug) => {
    expect(slugifyBoxText(text)).toBe(slug);
  });
});
