// Page entry: fonts, the canvas library's styles, the theme, then the application.
import { createRoot } from 'react-dom/client';
import '@fontsource-variable/outfit';
import 'material-symbols/outlined.css';
import '@xyflow/react/dist/style.css';
import './theme/theme.css';
import { App } from './boot/App';
import { markSoftwareRendering } from './theme/softwareRendering';

async function start() {
  // The in-memory shell only exists in the preview build used to look at the page outside the application.
  if (import.meta.env.MODE === 'fake-shell') await import('./dev/installPreviewShell');
  markSoftwareRendering();
  createRoot(document.getElementById('root')!).render(<App />);
}

void start();
