// A Material Symbols glyph, written by its ligature name.
export function Icon({ name, size, className }: { name: string; size?: number; className?: string }) {
  return (
    <span
      className={`material-symbols-outlined${className ? ` ${className}` : ''}`}
      style={size ? { fontSize: size } : undefined}
      aria-hidden="true"
    >
      {name}
    </span>
  );
}
