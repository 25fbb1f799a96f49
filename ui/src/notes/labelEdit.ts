// Renaming a node by its label: what the field sends when editing ends.

/** The label to send when editing ends, or null: blanks and the unchanged label send nothing. */
export function labelToSend(text: string, currentLabel: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' || trimmed === currentLabel ? null : trimmed;
}
