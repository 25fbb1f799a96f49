import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BUSY_WRITE_INTERVAL_MS,
  FLOOD_BACKLOG,
  FRAME_CHARACTER_BUDGET,
  HELD_OUTPUT_LIMIT,
  HIDDEN_PAGE_FLUSH_MS,
  OutputScheduler,
  TYPING_FRAME_CHARACTER_BUDGET,
  TYPING_WINDOW_MS,
  WRITE_CHUNK_LIMIT,
  nextFrame,
  type TerminalOutlet,
} from './outputScheduler';

/**
 * A scheduler over frames and a clock that move only when the test says so: every write it made, what each
 * terminal acknowledged, its redraws, and parse callbacks that run when the test parses.
 */
function harness(names: string[]) {
  const waiting: Array<() => void> = [];
  let time = 1000;
  const scheduler = new OutputScheduler(
    (run) => {
      waiting.push(run);
      return () => void waiting.splice(waiting.indexOf(run), 1);
    },
    () => time,
  );
  const written: string[] = [];
  const acknowledged = new Map<string, number>(names.map((name) => [name, 0]));
  const redrawn: string[] = [];
  const drawn: string[] = [];
  const unparsed: Array<() => void> = [];
  const failing = new Set<string>();
  const outlets = new Map<string, TerminalOutlet>(
    names.map((name) => [
      name,
      scheduler.open({
        write: (data, parsed) => {
          if (failing.has(name)) throw new Error('write data discarded');
          written.push(`${name}:${shown(data)}`);
          unparsed.push(parsed);
        },
        acknowledge: (count) => void acknowledged.set(name, acknowledged.get(name)! + count),
        redraw: () => void redrawn.push(name),
        drawn: (now) => void drawn.push(`${name}:${now}`),
      }),
    ]),
  );
  return {
    scheduler,
    written,
    acknowledged,
    redrawn,
    drawn,
    failing,
    outlet: (name: string) => outlets.get(name)!,
    frame: () => waiting.splice(0).forEach((run) => run()),
    parse: () => unparsed.splice(0).forEach((parsed) => parsed()),
    advance: (ms: number) => void (time += ms),
    waitingFrames: () => waiting.length,
  };
}

/** Long writes shown by their first letter and length, so a failure stays readable. */
const shown = (data: string) => (data.length > 20 ? `${data[0]}×${data.length}` : data);

type Harness = ReturnType<typeof harness>;
const halfBudget = FRAME_CHARACTER_BUDGET / 2 + 1;

describe('OutputScheduler', () => {
  it.each<{ name: string; run: (h: Harness) => void; written: string[] }>([
    {
      name: 'joins what arrives between frames into one write, in arrival order',
      run: (h) => {
        h.outlet('a').push('ab');
        h.outlet('a').push('\x1b[31m');
        h.outlet('a').push('c\r\n');
        h.frame();
      },
      written: ['a:ab\x1b[31mc\r\n'],
    },
    {
      name: 'hands a large backlog as several writes of whole pieces, in order',
      run: (h) => {
        h.outlet('a').push('x'.repeat(WRITE_CHUNK_LIMIT - 10));
        h.outlet('a').push('0123456789');
        h.outlet('a').push('y'.repeat(WRITE_CHUNK_LIMIT + 5));
        h.outlet('a').push('\x1b[0m');
        h.frame();
      },
      written: [`a:x×${WRITE_CHUNK_LIMIT}`, `a:y×${WRITE_CHUNK_LIMIT + 5}`, 'a:\x1b[0m'],
    },
    {
      name: 'writes a quiet terminal at the next frame',
      run: (h) => {
        h.outlet('a').push('1');
        h.frame();
        h.advance(BUSY_WRITE_INTERVAL_MS);
        h.outlet('a').push('2');
        h.frame();
      },
      written: ['a:1', 'a:2'],
    },
    {
      name: 'holds a busy terminal until its interval has passed, then writes all that gathered',
      run: (h) => {
        h.outlet('a').push('1');
        h.frame();
        h.outlet('a').push('2');
        h.advance(BUSY_WRITE_INTERVAL_MS - 1);
        h.frame();
        h.outlet('a').push('3');
        h.advance(1);
        h.frame();
      },
      written: ['a:1', 'a:23'],
    },
    {
      name: 'writes a terminal holding a flood at the next frame, whatever its interval',
      run: (h) => {
        h.outlet('a').push('1');
        h.frame();
        h.outlet('a').push('x'.repeat(FLOOD_BACKLOG - 1));
        h.frame();
        h.outlet('a').push('y');
        h.frame();
      },
      written: ['a:1', `a:x×${FLOOD_BACKLOG - 1}`, 'a:y'],
    },
    {
      name: 'writes the focused terminal at once, with what waited before it, ahead of the others',
      run: (h) => {
        h.outlet('a').push('a1');
        h.outlet('b').push('b1');
        h.outlet('b').setFocused(true);
        h.outlet('b').push('b2');
        h.frame();
      },
      written: ['b:b1', 'b:b2', 'a:a1'],
    },
    {
      name: 'paces a terminal again once it loses focus',
      run: (h) => {
        h.outlet('a').setFocused(true);
        h.outlet('a').push('1');
        h.outlet('a').setFocused(false);
        h.outlet('a').push('2');
        h.frame();
        h.advance(BUSY_WRITE_INTERVAL_MS);
        h.frame();
      },
      written: ['a:1', 'a:2'],
    },
    {
      name: 'carries what is over the frame budget to the next frame, longest unwritten first',
      run: (h) => {
        h.outlet('c').push('c0');
        h.frame();
        h.advance(BUSY_WRITE_INTERVAL_MS);
        h.outlet('a').push('a'.repeat(halfBudget));
        h.outlet('b').push('b'.repeat(halfBudget));
        h.outlet('c').push('c1');
        h.frame();
        h.outlet('a').push('A');
        h.frame();
      },
      written: ['c:c0', `a:a×${halfBudget}`, `b:b×${halfBudget}`, 'c:c1'],
    },
    {
      name: 'writes one terminal a frame even when it alone is over the budget',
      run: (h) => {
        h.outlet('a').push('x'.repeat(FRAME_CHARACTER_BUDGET * 2));
        h.outlet('b').push('y');
        h.frame();
        h.frame();
      },
      written: [`a:x×${FRAME_CHARACTER_BUDGET * 2}`, 'b:y'],
    },
    {
      name: "spreads one terminal's backlog over the next frames, whole pieces in order, within the budget",
      run: (h) => {
        for (const letter of 'xyz') h.outlet('a').push(letter.repeat(halfBudget));
        h.frame();
        expect(h.written).toEqual([`a:x×${halfBudget}`]);
        h.frame();
        h.frame();
      },
      written: [`a:x×${halfBudget}`, `a:y×${halfBudget}`, `a:z×${halfBudget}`],
    },
    {
      name: 'gives the others a smaller budget while the focused terminal is in use, and the whole one after',
      run: (h) => {
        h.outlet('a').setFocused(true);
        h.outlet('a').push('echo');
        for (const letter of 'xyz') h.outlet('b').push(letter.repeat(TYPING_FRAME_CHARACTER_BUDGET));
        h.frame();
        expect(h.written).toEqual(['a:echo', `b:x×${TYPING_FRAME_CHARACTER_BUDGET}`]);
        h.advance(TYPING_WINDOW_MS);
        h.frame();
      },
      // y and z go together, joined into one write.
      written: ['a:echo', `b:x×${TYPING_FRAME_CHARACTER_BUDGET}`, `b:y×${2 * TYPING_FRAME_CHARACTER_BUDGET}`],
    },
    {
      name: 'holds a terminal out of sight, focused or not, and writes it in order once seen',
      run: (h) => {
        h.outlet('a').push('1');
        h.outlet('a').setVisible(false);
        h.outlet('a').setFocused(true);
        h.outlet('a').push('2');
        h.frame();
        h.outlet('a').setVisible(true);
      },
      written: ['a:12'],
    },
    {
      name: "writes the page's own text in order with the output",
      run: (h) => {
        h.outlet('a').print('old ');
        h.outlet('a').push('new');
        h.frame();
      },
      written: ['a:old new'],
    },
    {
      name: 'holds every terminal while the page is hidden and writes them once it shows',
      run: (h) => {
        h.scheduler.setPageVisible(false);
        h.outlet('a').setFocused(true);
        h.outlet('a').push('1');
        h.outlet('b').push('2');
        h.frame();
        h.scheduler.setPageVisible(true);
        h.frame();
      },
      written: ['a:1', 'b:2'],
    },
    {
      name: 'drops what waits for a disposed terminal and writes nothing after',
      run: (h) => {
        h.outlet('a').push('late');
        h.outlet('b').push('kept');
        h.outlet('a').dispose();
        h.outlet('a').push('later');
        h.frame();
      },
      written: ['b:kept'],
    },
  ])('should $name', ({ run, written }) => {
    const h = harness(['a', 'b', 'c']);
    run(h);
    expect(h.written).toEqual(written);
  });

  it.each<{ name: string; run: (h: Harness) => void; acknowledged: number; written: string[] }>([
    {
      name: "acknowledges output once the emulator has parsed it, and the page's own text never",
      run: (h) => {
        h.outlet('a').print('scrollback');
        h.outlet('a').push('abc');
        h.frame();
        expect(h.acknowledged.get('a')).toBe(0);
        h.parse();
      },
      acknowledged: 3,
      written: ['a:scrollbackabc'],
    },
    {
      name: 'takes in what a terminal out of sight is sent at once, and does not owe it again once drawn',
      run: (h) => {
        h.outlet('a').setVisible(false);
        h.outlet('a').push('held');
        expect(h.acknowledged.get('a')).toBe(4);
        h.outlet('a').setVisible(true);
        h.frame();
        h.parse();
      },
      acknowledged: 4,
      written: ['a:held'],
    },
    {
      name: 'takes in what already waited when the terminal goes out of sight',
      run: (h) => {
        h.outlet('a').push('waiting');
        h.outlet('a').setVisible(false);
        h.frame();
      },
      acknowledged: 7,
      written: [],
    },
    {
      name: 'takes in what a hidden page is sent at once',
      run: (h) => {
        h.scheduler.setPageVisible(false);
        h.outlet('a').push('12');
        h.frame();
      },
      acknowledged: 2,
      written: [],
    },
    {
      name: 'acknowledges what waits and what the emulator has not parsed when disposed, and a late parse not again',
      run: (h) => {
        h.outlet('a').setFocused(true);
        h.outlet('a').push('in emulator');
        h.outlet('a').setFocused(false);
        h.outlet('a').push('queued');
        h.outlet('a').dispose();
        h.parse();
      },
      acknowledged: 17,
      written: ['a:in emulator'],
    },
  ])('should $name', ({ run, acknowledged, written }) => {
    const h = harness(['a']);
    run(h);
    expect(h.acknowledged.get('a')).toBe(acknowledged);
    expect(h.written).toEqual(written);
  });

  it('should drop what a terminal out of sight keeps past the limit, taking it in, and redraw it once seen', () => {
    const h = harness(['a']);
    h.outlet('a').push('drawn');
    h.frame();
    h.outlet('a').setVisible(false);
    h.outlet('a').push('x'.repeat(HELD_OUTPUT_LIMIT));
    h.outlet('a').print('y');
    h.outlet('a').push('z');
    h.frame();
    expect(h.acknowledged.get('a')).toBe(HELD_OUTPUT_LIMIT + 1);
    expect(h.redrawn).toEqual([]);
    h.outlet('a').setVisible(true);
    h.frame();
    h.parse();
    expect(h.redrawn).toEqual(['a']);
    expect(h.written).toEqual(['a:drawn']);
    expect(h.acknowledged.get('a')).toBe(HELD_OUTPUT_LIMIT + 6);
    expect(h.waitingFrames()).toBe(0);
  });

  it('should tell whether each view is drawn once per change, out of sight, on a hidden page and when disposed', () => {
    const h = harness(['a', 'b']);
    h.outlet('a').setVisible(false);
    h.outlet('a').setVisible(false);
    h.scheduler.setPageVisible(false);
    h.outlet('a').setVisible(true);
    h.scheduler.setPageVisible(true);
    h.outlet('b').dispose();
    expect(h.drawn).toEqual(['a:true', 'b:true', 'a:false', 'b:false', 'a:true', 'b:true', 'b:false']);
  });

  it.each([
    { name: 'out of sight: it is drawn again from the scrollback once seen', visible: false, written: [] },
    { name: 'in sight (told before the shell knew): it is drawn again at once', visible: true, written: ['a:after'] },
  ])('should drop what waits when the shell kept output back, $name', ({ visible, written }) => {
    const h = harness(['a']);
    h.outlet('a').setVisible(visible);
    h.outlet('a').push('before');
    h.outlet('a').skipped();
    h.outlet('a').push('after');
    h.frame();
    expect(h.redrawn).toEqual(visible ? ['a'] : []);
    h.outlet('a').setVisible(true);
    h.frame();
    h.parse();
    expect(h.redrawn).toEqual(['a']);
    expect(h.written).toEqual(written);
    expect(h.acknowledged.get('a')).toBe(11);
  });

  it('should go on writing the other terminals when one terminal refuses its writes, and log that once', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const h = harness(['a', 'b']);
    h.failing.add('a');
    h.outlet('a').push('lost');
    h.outlet('b').push('b1');
    h.frame();
    h.advance(BUSY_WRITE_INTERVAL_MS);
    h.outlet('a').push('lost again');
    h.outlet('b').push('b2');
    h.frame();
    expect(h.written).toEqual(['b:b1', 'b:b2']);
    expect(h.acknowledged.get('a')).toBe(14);
    expect(logged).toHaveBeenCalledTimes(1);
    expect(h.waitingFrames()).toBe(0);
    logged.mockRestore();
  });

  it('should keep asking for frames only while something waits to be written', () => {
    const h = harness(['a']);
    h.outlet('a').push('');
    expect(h.waitingFrames()).toBe(0);
    h.outlet('a').push('1');
    h.frame();
    h.outlet('a').push('2');
    h.frame();
    expect(h.waitingFrames()).toBe(1);
    h.advance(BUSY_WRITE_INTERVAL_MS);
    h.frame();
    expect(h.waitingFrames()).toBe(0);
    h.outlet('a').setVisible(false);
    h.outlet('a').push('3');
    expect(h.waitingFrames()).toBe(0);
  });
});

describe('nextFrame', () => {
  let frames: Array<() => void>;

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => void (frames[id - 1] = () => undefined));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('should run once at the frame and not again at the backstop', () => {
    const run = vi.fn();
    nextFrame(run);
    frames.forEach((frame) => frame());
    vi.advanceTimersByTime(HIDDEN_PAGE_FLUSH_MS);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('should run at the backstop when frames stop (a hidden page), and not again at a later frame', () => {
    const run = vi.fn();
    nextFrame(run);
    vi.advanceTimersByTime(HIDDEN_PAGE_FLUSH_MS);
    expect(run).toHaveBeenCalledTimes(1);
    frames.forEach((frame) => frame());
    expect(run).toHaveBeenCalledTimes(1);
  });
});
