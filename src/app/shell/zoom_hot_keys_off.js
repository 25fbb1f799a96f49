// The main window has no zoom hot keys. Ctrl+wheel (a touchpad pinch arrives as one) zooms the whole
// page wherever the page leaves the event alone; this listener, on the window and bubbling, comes
// after every handler of the page, which sees the event as it was.
window.addEventListener(
  'wheel',
  (event) => {
    if (event.ctrlKey) event.preventDefault();
  },
  { passive: false },
);
