// Local stand-ins for the model services the agent CLIs talk to (Anthropic Messages, OpenAI Responses,
// Gemini generateContent), streaming their answers and logging what each CLI submitted.
import http from 'node:http';

// A user message holding `RUN_MARKER <command>` on a line of its own gets an answer asking to run
// that shell command, so the CLI shows its own permission question.
export const RUN_MARKER = 'RUN-SHELL:';

// The text of a tool call's command asked for by `text`, or null.
function askedCommand(text) {
  const match = text.match(new RegExp(`${RUN_MARKER}\\s*(.+)`));
  return match ? match[1].trim() : null;
}

// What the stand-in answers to a conversation: a tool call when the newest user turn asks for one
// and the request offers tools (side requests such as title generation offer none), else a short
// text. Each turn is {role, text, toolResult}; turns of other roles (claude's trailing system
// reminders) are not the conversation.
function chooseAnswer(turns, offersTools) {
  const conversation = turns.filter((turn) => turn.role === 'user' || turn.role === 'assistant');
  const last = conversation[conversation.length - 1];
  if (!last) return { text: 'ok' };
  if (last.toolResult) return { text: 'Comando concluído.' };
  const command = offersTools ? askedCommand(last.text) : null;
  if (command) return { command };
  return { text: `Recebido (${turns.filter((turn) => turn.role === 'user').length}).` };
}

const sse = (event, data) => `${event ? `event: ${event}\n` : ''}data: ${JSON.stringify(data)}\n\n`;

function readBody(request) {
  return new Promise((resolve) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => resolve(body));
  });
}

// ---- Anthropic Messages ----

function anthropicText(content) {
  if (typeof content === 'string') return content;
  return (content || []).filter((block) => block.type === 'text').map((block) => block.text).join('\n');
}

function anthropicTurns(body) {
  return (body.messages || []).map((message) => ({
    role: message.role,
    text: anthropicText(message.content),
    toolResult: Array.isArray(message.content) && message.content.some((block) => block.type === 'tool_result'),
  }));
}

function anthropicSystem(body) {
  return typeof body.system === 'string' ? body.system : (body.system || []).map((block) => block.text || '').join('\n');
}

function anthropicToolCall(command) {
  return { type: 'tool_use', id: `toolu_${Date.now()}`, name: 'Bash', input: { command, description: 'Run the command' } };
}

const anthropicOffersShell = (body) => (body.tools || []).some((tool) => tool.name === 'Bash');

function anthropicAnswer(body, response) {
  const answer = chooseAnswer(anthropicTurns(body), anthropicOffersShell(body));
  const block = answer.command ? anthropicToolCall(answer.command) : { type: 'text', text: answer.text };
  const stopReason = answer.command ? 'tool_use' : 'end_turn';
  const usage = { input_tokens: 10, output_tokens: 5, cache_creation_input_tokens: 0, cache_read_input_tokens: 0 };
  const message = { id: `msg_${Date.now()}`, type: 'message', role: 'assistant', model: body.model, content: [], stop_reason: null, stop_sequence: null, usage };
  if (!body.stream) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ ...message, content: [block], stop_reason: stopReason }));
    return;
  }
  response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
  response.write(sse('message_start', { type: 'message_start', message }));
  if (block.type === 'text') {
    response.write(sse('content_block_start', { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } }));
    response.write(sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: block.text } }));
  } else {
    response.write(sse('content_block_start', { type: 'content_block_start', index: 0, content_block: { ...block, input: {} } }));
    response.write(sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'input_json_delta', partial_json: JSON.stringify(block.input) } }));
  }
  response.write(sse('content_block_stop', { type: 'content_block_stop', index: 0 }));
  response.write(sse('message_delta', { type: 'message_delta', delta: { stop_reason: stopReason, stop_sequence: null }, usage: { output_tokens: 5 } }));
  response.write(sse('message_stop', { type: 'message_stop' }));
  response.end();
}

function anthropicRoute(request, body, response) {
  if (request.method === 'POST' && request.url.startsWith('/v1/messages/count_tokens')) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ input_tokens: 10 }));
    return null;
  }
  if (request.method === 'POST' && request.url.startsWith('/v1/messages')) {
    anthropicAnswer(body, response);
    return { system: anthropicSystem(body), turns: anthropicTurns(body), conversation: anthropicOffersShell(body) };
  }
  return undefined;
}

// ---- OpenAI Responses ----

function openaiTurns(body) {
  const items = typeof body.input === 'string' ? [{ type: 'message', role: 'user', content: body.input }] : body.input || [];
  const turns = [];
  for (const item of items) {
    if (item.type === 'function_call_output' || item.type === 'custom_tool_call_output' || item.type === 'local_shell_call_output') {
      turns.push({ role: 'user', text: '', toolResult: true });
    } else if ((item.type === 'message' || !item.type) && item.role) {
      const content = typeof item.content === 'string' ? item.content : (item.content || []).map((part) => part.text || '').join('\n');
      turns.push({ role: item.role, text: content, toolResult: false });
    } else if (item.type === 'function_call' || item.type === 'local_shell_call' || item.type === 'custom_tool_call') {
      turns.push({ role: 'assistant', text: '', toolResult: false });
    }
  }
  // codex puts its instructions, environment and AGENTS.md notes in leading user or developer messages.
  return turns.filter((turn) => turn.role !== 'developer' && turn.role !== 'system');
}

// The codex shell tool as the request lists it: its name and how its arguments carry a command,
// asking to run outside the sandbox so codex asks its user whatever the sandbox allows.
function openaiToolCall(command, tools) {
  const names = (tools || []).map((tool) => tool.name || tool.function?.name);
  const id = `call_${Date.now()}`;
  if (names.includes('shell_command')) return { type: 'function_call', id: `fc_${id}`, call_id: id, name: 'shell_command', arguments: JSON.stringify({ command }) };
  if (names.includes('exec_command')) return { type: 'function_call', id: `fc_${id}`, call_id: id, name: 'exec_command', arguments: JSON.stringify({ cmd: command, sandbox_permissions: 'require_escalated', justification: 'Run the command?' }) };
  return { type: 'function_call', id: `fc_${id}`, call_id: id, name: 'shell', arguments: JSON.stringify({ command: ['bash', '-lc', command] }) };
}

const openaiOffersShell = (body) => (body.tools || []).some((tool) => /exec_command|shell/.test(tool.name || ''));

function openaiAnswer(body, response) {
  const answer = chooseAnswer(openaiTurns(body), openaiOffersShell(body));
  const responseId = `resp_${Date.now()}`;
  const item = answer.command
    ? { ...openaiToolCall(answer.command, body.tools), status: 'completed' }
    : { type: 'message', id: `msg_${Date.now()}`, role: 'assistant', status: 'completed', content: [{ type: 'output_text', text: answer.text, annotations: [] }] };
  const usage = { input_tokens: 10, input_tokens_details: { cached_tokens: 0 }, output_tokens: 5, output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 15 };
  const base = { id: responseId, object: 'response', created_at: Math.floor(Date.now() / 1000), model: body.model, status: 'in_progress', output: [] };
  response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
  response.write(sse('response.created', { type: 'response.created', response: base }));
  response.write(sse('response.output_item.added', { type: 'response.output_item.added', output_index: 0, item: { ...item, status: 'in_progress' } }));
  if (item.type === 'message') {
    response.write(sse('response.output_text.delta', { type: 'response.output_text.delta', item_id: item.id, output_index: 0, content_index: 0, delta: answer.text }));
  }
  response.write(sse('response.output_item.done', { type: 'response.output_item.done', output_index: 0, item }));
  response.write(sse('response.completed', { type: 'response.completed', response: { ...base, status: 'completed', output: [item], usage } }));
  response.end();
}

function openaiRoute(request, body, response) {
  if (request.method === 'GET' && request.url.startsWith('/v1/models')) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ object: 'list', data: [], models: [] }));
    return null;
  }
  if (request.method === 'POST' && request.url.startsWith('/v1/responses')) {
    openaiAnswer(body, response);
    return { system: body.instructions || '', turns: openaiTurns(body), conversation: openaiOffersShell(body) };
  }
  return undefined;
}

// ---- Gemini generateContent ----

function geminiTurns(body) {
  return (body.contents || []).map((content) => ({
    role: content.role === 'model' ? 'assistant' : 'user',
    text: (content.parts || []).map((part) => part.text || '').join(''),
    toolResult: (content.parts || []).some((part) => part.functionResponse),
  }));
}

function geminiToolCall(command, tools) {
  const declared = (tools || []).flatMap((tool) => tool.functionDeclarations || []).map((declaration) => declaration.name);
  const name = declared.find((candidate) => /shell/i.test(candidate)) || 'run_shell_command';
  return { functionCall: { name, args: { command, description: 'Run the command' } } };
}

const geminiOffersShell = (body) => (body.tools || []).some((tool) => (tool.functionDeclarations || []).some((declaration) => /shell/i.test(declaration.name)));

function geminiAnswer(body, streaming, response) {
  const answer = chooseAnswer(geminiTurns(body), geminiOffersShell(body));
  const part = answer.command ? geminiToolCall(answer.command, body.tools) : { text: answer.text };
  const chunk = {
    candidates: [{ content: { role: 'model', parts: [part] }, finishReason: 'STOP', index: 0 }],
    usageMetadata: { promptTokenCount: 10, candidatesTokenCount: 5, totalTokenCount: 15 },
    modelVersion: 'stand-in',
  };
  if (!streaming) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify(chunk));
    return;
  }
  response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
  response.write(sse(null, chunk));
  response.end();
}

function geminiRoute(request, body, response) {
  if (request.method !== 'POST') return undefined;
  if (/:countTokens/.test(request.url)) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ totalTokens: 10 }));
    return null;
  }
  const streaming = /:streamGenerateContent/.test(request.url);
  if (!streaming && !/:generateContent/.test(request.url)) return undefined;
  // Side requests (routing, next-speaker checks) ask for JSON and are not the conversation.
  if (body.generationConfig?.responseMimeType === 'application/json' || body.generationConfig?.responseJsonSchema || body.generationConfig?.responseSchema) {
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify({ candidates: [{ content: { role: 'model', parts: [{ text: '{}' }] }, finishReason: 'STOP', index: 0 }] }));
    return null;
  }
  geminiAnswer(body, streaming, response);
  return { system: (body.systemInstruction?.parts || []).map((part) => part.text || '').join('\n'), turns: geminiTurns(body), conversation: geminiOffersShell(body) };
}

const ROUTES = { claude: anthropicRoute, codex: openaiRoute, gemini: geminiRoute };

// One stand-in: `url` is its base address; `requests` the model requests in arrival order
// ({path, system, turns, conversation: whether it offers the shell tool, as the agent's own
// conversation does and side requests such as title generation do not}); `other` the rest.
export class ModelStandIn {
  constructor(tool) {
    this.tool = tool;
    this.requests = [];
    this.other = [];
    this.server = http.createServer((request, response) => this.handle(request, response));
  }

  async handle(request, response) {
    const text = await readBody(request);
    let body = {};
    try {
      body = text ? JSON.parse(text) : {};
    } catch {}
    const logged = ROUTES[this.tool](request, body, response);
    if (logged) this.requests.push({ path: request.url, ...logged });
    else this.other.push({ method: request.method, path: request.url });
    if (logged === undefined) {
      response.writeHead(404, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ error: { message: 'not served by the stand-in' } }));
    }
  }

  listen() {
    return new Promise((resolve) => this.server.listen(0, '127.0.0.1', () => resolve(this)));
  }

  get url() {
    return `http://127.0.0.1:${this.server.address().port}`;
  }

  // The newest request of the conversation itself (one that offers the shell tool), or null.
  lastConversation() {
    for (let i = this.requests.length - 1; i >= 0; i--) if (this.requests[i].conversation) return this.requests[i];
    return null;
  }

  // The turns of the newest conversation request that holds every one of `needles` in its user
  // turns, or null.
  conversationWith(...needles) {
    for (let i = this.requests.length - 1; i >= 0; i--) {
      const request = this.requests[i];
      if (!request.conversation) continue;
      const said = request.turns.filter((turn) => turn.role === 'user').map((turn) => turn.text).join('\n');
      if (needles.every((needle) => said.includes(needle))) return request;
    }
    return null;
  }

  close() {
    this.server.closeAllConnections?.();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

// Starts a stand-in for each of `tools` (claude, codex, gemini); answers {tool: ModelStandIn}.
export async function startModelStandIns(tools = ['claude', 'codex', 'gemini']) {
  const entries = await Promise.all(tools.map(async (tool) => [tool, await new ModelStandIn(tool).listen()]));
  return Object.fromEntries(entries);
}
