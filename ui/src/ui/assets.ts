// The page's pictures, bundled with their content hashes.
import mascotUrl from '../assets/mascote-mini-square.png';
import logoUrl from '../assets/nalvo-logo.png';

export { mascotUrl, logoUrl };
