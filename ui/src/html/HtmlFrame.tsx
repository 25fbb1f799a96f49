// The frame an HTML page is shown in: inline source, scripts only, no same-origin access.
export const HTML_SANDBOX = 'allow-scripts';

export function HtmlFrame({ content, title }: { content: unknown; title: string }) {
  return <iframe className="html-frame" sandbox={HTML_SANDBOX} srcDoc={typeof content === 'string' ? content : ''} title={title} />;
}
