// Guesses from a terminal's quiet output whether the program is waiting for the user's decision.

const CSI_SEQUENCE = /\x1b\[[0-9;?]*[a-zA-Z]/g;
const OSC_SEQUENCE = /\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)/g;
const VISIBLE_TAIL = 800;

const MENU_NUMBER = /❯\s*\d/;
const MENU_ANSWER = /❯\s*(?:yes|no|allow|don't|dont|sim|não|nao)/iu;
const YES_NO_WORD = /\by\/n\b|yes\/no/;
const QUESTION_PHRASES = ['(y/n)', '[y/n]', 'do you want', 'would you like', 'proceed?', 'continue?', 'press enter to', 'allow this', 'approve'];

/** Strips colour and title sequences so only what the user sees is judged. */
export function visibleText(text: string): string {
  return text.replace(CSI_SEQUENCE, '').replace(OSC_SEQUENCE, '');
}

/** True when the last visible output reads like a question or a menu waiting for an answer. */
export function detectAttention(text: string): boolean {
  const tail = visibleText(text).slice(-VISIBLE_TAIL);
  if (MENU_NUMBER.test(tail) || MENU_ANSWER.test(tail)) return true;
  const lower = tail.toLowerCase();
  if (YES_NO_WORD.test(lower)) return true;
  return QUESTION_PHRASES.some((phrase) => lower.includes(phrase));
}
