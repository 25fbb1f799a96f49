// The shared dialog frame: a blurred backdrop whose click cancels, and the dialog box.
import type { ReactNode } from 'react';

interface DialogProps {
  title: string;
  label?: string;
  onCancel: () => void;
  children: ReactNode;
}

export function Dialog({ title, label, onCancel, children }: DialogProps) {
  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onCancel();
      }}
    >
      <div className="dialog" role="dialog" aria-modal="true" aria-label={label ?? title}>
        <h2 className="dialog-title">{title}</h2>
        {children}
      </div>
    </div>
  );
}
