import { describe, expect, it } from 'vitest';
import { textFormatState, textNodeStyle } from './textFormat';

describe('text node style', () => {
  it('should mark size 16, left alignment and the default colour for a bare node', () => {
    expect(textFormatState({})).toEqual({ fontSize: 16, color: null, bold: false, italic: false, align: 'left' });
    expect(textNodeStyle({})).toEqual({ fontSize: 16, textAlign: 'left' });
  });

  it('should turn every set key into style', () => {
    expect(textNodeStyle({ fontSize: 48, color: '#f472b6', bold: true, italic: true, align: 'right' })).toEqual({
      fontSize: 48,
      textAlign: 'right',
      color: '#f472b6',
      fontWeight: 700,
      fontStyle: 'italic',
    });
    expect(textNodeStyle({ color: null, bold: false })).toEqual({ fontSize: 16, textAlign: 'left' });
  });
});
