// The full-window wait screen: the mascot over one line of text.
import { mascotUrl } from '../ui/assets';

export function LoadingScreen({ text }: { text: string }) {
  return (
    <div className="loading-screen">
      <img className="loading-mascot" src={mascotUrl} alt="" />
      <div className="loading-text">{text}</div>
    </div>
  );
}
