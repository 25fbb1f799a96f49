// The page's root: the canvas library's provider around the workspaces, and the tooltip layer beside them.
import { ReactFlowProvider } from '@xyflow/react';
import { TooltipLayer } from '../chrome/TooltipLayer';
import { UpdateCard } from '../update/UpdateCard';
import { WorkspacesGate } from './WorkspacesGate';

export function App() {
  return (
    <>
      <ReactFlowProvider>
        <WorkspacesGate />
      </ReactFlowProvider>
      <TooltipLayer />
      <UpdateCard />
    </>
  );
}
