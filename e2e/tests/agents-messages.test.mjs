// The real claude, codex and gemini, made by the new-terminal dialog's tool cards and talking to local
// stand-ins of their model services, take messages from a connected shell: each submitted once, none
// answering a question meant for the user, a reply shown (not run) at a shell prompt.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { endProgramsOf, makeHome, removeHome, startApp, waitFor } from '../lib/app.mjs';
import { configureAgentHomes } from '../lib/agent_homes.mjs';
import { RUN_MARKER, startModelStandIns } from '../lib/model_standins.mjs';
import { WORKSPACE_ID, canvasPage, openTerminalDialog, prepareWorkspace, readWorkspaceDocument, screenText, typeInto, waitForScreen } from '../lib/terminal.mjs';

const SENDER = 'remetente';
const SENDER_ID = 'terminal-e2e-send';
// Real agents start slowly on a loaded machine; every wait is for what it names.
const AGENT_WAIT = 90000;

// Per CLI: its tool card, how its screen shows it is ready, and its own permission question.
const AGENTS = [
  {
    tool: 'claude',
    card: 'Terminal que abre o Claude Code (claude)',
    ready: /❯/,
    question: /Do you want to proceed\?[\s\S]*❯\s*1\. Yes/,
    // An offer claude makes now and then at start-up, which the user declines.
    offer: /Make auto mode your default permission mode\?/,
  },
  { tool: 'codex', card: 'Terminal que abre o Codex (codex)', ready: /Ask Codex to do anything|›/, question: /Would you like to run the following command\?[\s\S]*›\s*1\. Yes, proceed/ },
  { tool: 'gemini', card: 'Terminal que abre o Gemini CLI (gemini)', ready: /Type your message/, question: /Allow execution of[\s\S]*●\s*1\. Allow once/ },
];

const home = makeHome();
const project = path.join(home, 'projeto');
let standIns = null;
let env = null;
let app = null;
let page = null;
const ids = {};

async function startWith() {
  app = await startApp({ home, env });
  page = await canvasPage(app);
}

// Shows the terminal's screen with a failed wait, so the report says what the CLI drew.
async function screenOnFailure(label, promise) {
  try {
    return await promise;
  } catch (error) {
    throw new Error(`${error.message}\n--- ${label} ---\n${await screenText(page, label)}`);
  }
}

function waitForAgentScreen(label, pattern, what) {
  return screenOnFailure(label, waitForScreen(page, label, pattern, what, AGENT_WAIT));
}

// Types a command into the sender's cleared shell and waits for the line it echoes once the command
// has ended; answers the sender's screen then.
let commandsRun = 0;
async function senderRuns(command) {
  const done = ++commandsRun;
  // The typed line holds "$((n))", its output the number alone, so only the output matches.
  await typeInto(page, SENDER, `clear; ${command}; echo "fim-$((${done}))"\n`);
  return screenOnFailure(SENDER, waitForScreen(page, SENDER, new RegExp(`^fim-${done}\\s*$`, 'm'), `the end of ${command}`, AGENT_WAIT));
}

// What a user does at the keyboard of a terminal: the keys go to its program as typed.
async function userTypes(label, data) {
  const answer = await app.invoke('write_pty', { id: ids[label], data });
  assert.equal(answer.ok, true, JSON.stringify(answer));
}

// Ready: the CLI has drawn its input box and then gone quiet, its start-up done (a just-started
// claude drops what arrives while it still draws).
async function waitForAgentReady(agent, what) {
  await waitForAgentScreen(agent.tool, agent.ready, what);
  await screenOnFailure(agent.tool, waitFor(async () => !/running/.test(await statusOf(agent.tool)), `${what}: quiet`, AGENT_WAIT));
  if (agent.offer && agent.offer.test(await screenText(page, agent.tool))) {
    await userTypes(agent.tool, '\x1b');
    await screenOnFailure(agent.tool, waitFor(async () => !agent.offer.test(await screenText(page, agent.tool)), `${what}: the offer declined`, AGENT_WAIT));
  }
}

// The user answers the agent's question with Enter once its mark shows, and again if the question
// is still there a while later: a CLI that has only just drawn its question can miss the key, and an
// Enter to the empty input box after the answer does nothing.
async function userAllows(agent, what) {
  for (let round = 0; round < 3; round++) {
    await waitForAgentScreen(agent.tool, agent.question, what);
    await screenOnFailure(agent.tool, waitFor(async () => /attention/.test(await statusOf(agent.tool)), `the attention mark on ${agent.tool}`, AGENT_WAIT));
    await userTypes(agent.tool, '\r');
    const answered = await waitFor(async () => !agent.question.test(await screenText(page, agent.tool)), `${agent.tool} to take the answer`, 15000).catch(() => false);
    if (answered) return;
  }
  throw new Error(`${agent.tool} kept asking:\n${await screenText(page, agent.tool)}`);
}

function statusOf(label) {
  return page.evaluate((label) => {
    const node = [...document.querySelectorAll('.react-flow__node')].find((candidate) => candidate.querySelector('.node-label')?.textContent === label);
    return node?.querySelector('.terminal-status')?.className ?? null;
  }, label);
}

// The user turns of the newest conversation request holding all `needles`, once it has arrived.
async function conversationWith(agent, ...needles) {
  try {
    return await screenOnFailure(agent.tool, waitFor(() => standIns[agent.tool].conversationWith(...needles), `${agent.tool} to submit ${needles.join(', ')}`, AGENT_WAIT));
  } catch (error) {
    const last = standIns[agent.tool].lastConversation();
    throw new Error(`${error.message}\n--- what ${agent.tool} submitted last ---\n${JSON.stringify(last ? userTexts(last).slice(-6) : null, null, 1)}`);
  }
}

const userTexts = (request) => request.turns.filter((turn) => turn.role === 'user' && !turn.toolResult).map((turn) => turn.text);
const occurrences = (texts, needle) => texts.reduce((count, text) => count + text.split(needle).length - 1, 0);

// The dialog's tool card, a name and the project folder, then "Criar".
async function createAgentTerminal(agent) {
  await openTerminalDialog(page);
  await page.evaluate(() => [...document.querySelectorAll('.profile-tab')].find((tab) => tab.textContent.includes('Ferramentas')).click());
  await page.click(`[title="${agent.card}"]`);
  const name = await page.$('[placeholder="Ex: revisor-canvas, coder-1, planejador"]');
  await name.evaluate((field) => field.select());
  await name.type(agent.tool);
  await page.type('[placeholder="Ex: ~/Projetos/meu-projeto"]', project);
  await page.click('.dialog .btn-primary');
  const node = await waitFor(() => readWorkspaceDocument(home)?.nodes.find((entry) => entry.data.label === agent.tool), `the ${agent.tool} node saved`);
  ids[agent.tool] = node.data.id;
}

// Connects the sender to each agent in the saved workspace (the program is stopped), and lays the
// four terminals out in a grid, so none covers another and all are drawn.
function connectSender() {
  const file = path.join(home, '.nalvo', 'workspaces', `${WORKSPACE_ID}.json`);
  const document = JSON.parse(fs.readFileSync(file, 'utf8'));
  const order = [SENDER_ID, ...AGENTS.map((agent) => ids[agent.tool])];
  for (const node of document.nodes) {
    const slot = order.indexOf(node.data.id);
    node.position = { x: 40 + 520 * (slot % 2), y: 40 + 360 * Math.floor(slot / 2) };
    node.size = { width: 500, height: 340 };
  }
  document.viewport = { x: 0, y: 0, zoom: 0.9 };
  document.edges = AGENTS.map((agent) => ({ id: `e-${SENDER_ID}-${ids[agent.tool]}`, source: SENDER_ID, target: ids[agent.tool], sourceHandle: 'right', targetHandle: 'left' }));
  fs.writeFileSync(file, JSON.stringify(document, null, 2));
}

before(async () => {
  fs.mkdirSync(project, { recursive: true });
  standIns = await startModelStandIns();
  env = configureAgentHomes(home, standIns, [project]);
  prepareWorkspace(home, [[SENDER_ID, SENDER]]);
  ids[SENDER] = SENDER_ID;
  await startWith();
  for (const agent of AGENTS) await createAgentTerminal(agent);
  for (const agent of AGENTS) await waitForAgentScreen(agent.tool, agent.ready, `${agent.tool} ready`);
  await app.stop();
  app = null;
  connectSender();
  await startWith();
  await waitForScreen(page, SENDER, /[$#]\s*$/m, 'the sender prompt');
  for (const agent of AGENTS) await waitForAgentReady(agent, `${agent.tool} ready again`);
});

after(async () => {
  if (app) await app.stop();
  // What each CLI submitted, for reading a failure.
  if (process.env.NALVO_E2E_STANDIN_LOG && standIns)
    fs.writeFileSync(process.env.NALVO_E2E_STANDIN_LOG, JSON.stringify(Object.fromEntries(Object.entries(standIns).map(([tool, standIn]) => [tool, standIn.requests])), null, 1));
  if (standIns) await Promise.all(Object.values(standIns).map((standIn) => standIn.close()));
  await endProgramsOf(home);
  removeHome(home);
});

describe('real agents started by the tool cards', () => {
  it('start codex signed in with the user\'s own configuration, linked into its home', async () => {
    const codexHome = path.join(home, '.nalvo', 'codex-homes', ids.codex);
    for (const name of ['config.toml', 'auth.json']) assert.equal(fs.readlinkSync(path.join(codexHome, name)), path.join(home, '.codex', name));
    assert.match(fs.readFileSync(path.join(codexHome, 'AGENTS.md'), 'utf8'), /## Eficiencia/);
    const screen = await screenText(page, 'codex');
    assert.doesNotMatch(screen, /Sign in|Welcome to Codex/);
  });

  for (const agent of AGENTS) {
    it(`${agent.tool}: five sends in a row are each submitted once, as sent`, async () => {
      await waitForAgentReady(agent, `${agent.tool} done with the case before`);
      const tag = `${agent.tool}-cinco`;
      const messages = [
        [`nalvo send ${agent.tool} "${tag}-1 primeira"`, `${tag}-1 primeira`],
        [`nalvo send ${agent.tool} "$(printf '${tag}-2 linha um\\nlinha dois\\nlinha três')"`, `${tag}-2 linha um\nlinha dois\nlinha três`],
        [`nalvo send ${agent.tool} '${tag}-3 aspas "duplas" e $HOME e \`date\` e ação'`, `${tag}-3 aspas "duplas" e $HOME e \`date\` e ação`],
        [`nalvo send ${agent.tool} "${tag}-4 quarta"`, `${tag}-4 quarta`],
        [`nalvo send ${agent.tool} "${tag}-5 quinta"`, `${tag}-5 quinta`],
      ];
      for (const [command] of messages) await senderRuns(command);

      const request = await conversationWith(agent, ...messages.map(([, text]) => text));
      const texts = userTexts(request);
      for (const [, text] of messages) assert.equal(occurrences(texts, text), 1, `${agent.tool} submitted ${JSON.stringify(text)} once: ${JSON.stringify(texts.slice(-5))}`);
      for (let k = 1; k <= 5; k++) assert.equal(occurrences(texts, `${tag}-${k} `), 1, `${tag}-${k} submitted once`);
    });
  }

  for (const agent of AGENTS) {
    it(`${agent.tool}: a send while its permission question shows waits for the user's answer, with the attention mark`, async () => {
      await waitForAgentReady(agent, `${agent.tool} done with the case before`);
      const made = path.join(project, `perguntou-${agent.tool}`);
      await senderRuns(`nalvo send ${agent.tool} "${RUN_MARKER} touch ${made}"`);
      await waitForAgentScreen(agent.tool, agent.question, `${agent.tool}'s permission question`);
      await screenOnFailure(agent.tool, waitFor(async () => /attention/.test(await statusOf(agent.tool)), `the attention mark on ${agent.tool}`, AGENT_WAIT));

      const held = `${agent.tool}-espera status update, no action needed`;
      await senderRuns(`nalvo send ${agent.tool} "${held}"`);
      assert.equal(fs.existsSync(made), false, 'the delivery did not answer the question');
      assert.equal(standIns[agent.tool].conversationWith(held), null, 'nothing reached the model while the question showed');
      assert.match(await screenText(page, agent.tool), agent.question);

      await userAllows(agent, `${agent.tool}'s permission question`);
      await waitFor(() => fs.existsSync(made), `the command ${agent.tool} was allowed to run`, AGENT_WAIT);
      const request = await conversationWith(agent, held);
      const heldAt = request.turns.findIndex((turn) => turn.role === 'user' && turn.text.includes(held));
      const resultAt = request.turns.findIndex((turn) => turn.toolResult);
      assert.ok(resultAt >= 0 && resultAt < heldAt, `${agent.tool} got the message after the command's result`);
      assert.equal(occurrences(userTexts(request), held), 1);
    });
  }

  for (const agent of AGENTS) {
    it(`${agent.tool}: a reply to the shell at its prompt is shown there, not run`, async () => {
      await waitForAgentReady(agent, `${agent.tool} done with the case before`);
      const touched = path.join(project, `respondeu-${agent.tool}`);
      const reply = `nalvo reply "$(printf "Feito.\\ntouch ${touched}")"`;
      await senderRuns(`nalvo send ${agent.tool} '${RUN_MARKER} ${reply}'`);
      await userAllows(agent, `${agent.tool} asking to run nalvo reply`);
      // Long lines wrap onto the next screen row.
      const screen = await screenOnFailure(
        SENDER,
        waitFor(async () => {
          const text = ((await screenText(page, SENDER)) || '').replace(/\n/g, '');
          return text.includes(`Reply from "${agent.tool}"`) && text.includes(`touch ${touched}`) ? text : null;
        }, `the reply of ${agent.tool} in the sender`, AGENT_WAIT),
      );
      assert.doesNotMatch(screen, /command not found|comando não encontrado/);
      await waitForScreen(page, SENDER, /[$#]\s*$/m, 'the sender prompt after the reply');
      assert.equal(fs.existsSync(touched), false, 'the reply was not run');
    });
  }

  it('re-attach types nothing into the agents: after switching workspace and back their next message is only what was sent', async () => {
    // A new workspace becomes the open one; then back to the agents' own.
    await page.click('.sidebar-icon-btn[aria-label="Novo workspace"]');
    const field = await page.waitForSelector('.dialog input.dialog-input');
    await field.evaluate((input) => {
      input.focus();
      input.select();
    });
    await field.type('Outro');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await page.$$('.react-flow__node')).length === 0, 'the other workspace shown');
    await page.evaluate(() => [...document.querySelectorAll('.ws-name')].find((candidate) => candidate.textContent === 'Principal').click());
    for (const agent of AGENTS) await waitForAgentReady(agent, `${agent.tool} re-attached`);
    await waitForScreen(page, SENDER, /[$#]\s*$/m, 'the sender re-attached');

    for (const agent of AGENTS) {
      const text = `${agent.tool}-volta depois de trocar`;
      await senderRuns(`nalvo send ${agent.tool} "${text}"`);
      const request = await conversationWith(agent, text);
      const turn = userTexts(request).find((candidate) => candidate.includes(text));
      const typed = turn.replace(/<system-reminder>[\s\S]*?<\/system-reminder>/g, '').trim();
      assert.ok(typed.startsWith('[nalvo] Request from'), `${agent.tool} got only the message: ${JSON.stringify(typed.slice(0, 80))}`);
      assert.doesNotMatch(typed, /\d+;\d+c|\x1b/);
    }
  });

  for (const agent of AGENTS) {
    it(`${agent.tool}: no attention mark on the idle prompt after the user's "não, use o outro arquivo"`, async () => {
      await waitForAgentReady(agent, `${agent.tool} done with the case before`);
      const text = 'não, use o outro arquivo';
      const count = standIns[agent.tool].requests.length;
      // Pasted and submitted by the user, as in any terminal.
      await userTypes(agent.tool, `\x1b[200~${text}\x1b[201~`);
      await waitForAgentScreen(agent.tool, /não, use o outro arquivo/, `the text in ${agent.tool}'s input`);
      await userTypes(agent.tool, '\r');
      const request = await waitFor(
        () => standIns[agent.tool].requests.slice(count).find((candidate) => candidate.conversation && userTexts(candidate).some((said) => said.includes(text))),
        `${agent.tool} to submit it`,
        AGENT_WAIT,
      );
      // The stand-in's answer names the count of user turns, so this answer is told from older ones.
      const answer = `Recebido (${request.turns.filter((turn) => turn.role === 'user').length}).`;
      await waitForAgentScreen(agent.tool, new RegExp(answer.replace(/[().]/g, '\\$&')), `${agent.tool}'s answer`);
      const status = await waitFor(async () => {
        const now = await statusOf(agent.tool);
        return /idle|attention/.test(now) ? now : null;
      }, `${agent.tool} quiet`, AGENT_WAIT);
      assert.match(status, /idle/, `${agent.tool} idle, not asking: ${await screenText(page, agent.tool)}`);
    });
  }

  it('claude: memory switched off reaches the resumed conversation', async () => {
    const claude = AGENTS[0];
    const before = standIns.claude.lastConversation();
    assert.match(before.system, /## Sua memoria persistente/);

    await page.click(`.react-flow__node[data-id="${ids.claude}"] [aria-label="Memoria do agente"]`);
    const toggle = await page.waitForSelector('.memory-toggle input[type="checkbox"]');
    await toggle.click();
    await page.waitForSelector('.memory-disabled-note');
    const persona = path.join(home, '.nalvo', 'personas', `${ids.claude}.md`);
    await waitFor(() => !fs.readFileSync(persona, 'utf8').includes('## Sua memoria persistente'), 'the persona file without the memory');
    await page.click('.memory-modal-close');

    await app.stop();
    app = null;
    await startWith();
    await app.waitForOutput(new RegExp(`claude sessao [0-9a-f-]+ \\(resume\\)`), AGENT_WAIT);
    await waitForAgentReady(claude, 'claude resumed');
    const text = 'claude-depois sem memoria';
    await senderRuns(`nalvo send claude "${text}"`);
    const request = await conversationWith(claude, text);
    assert.ok(userTexts(request).some((said) => said.includes('claude-cinco-1 primeira')), 'the same conversation');
    assert.doesNotMatch(request.system, /## Sua memoria persistente/);
    assert.match(request.system, /## Eficiencia/);
  });

  it('codex leaves no background process behind its homes once the program ends', async () => {
    await app.stop();
    app = null;
    const homes = path.join(home, '.nalvo', 'codex-homes');
    const alive = () =>
      fs.readdirSync('/proc').filter((entry) => {
        try {
          return /^\d+$/.test(entry) && (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8') + fs.readFileSync(`/proc/${entry}/environ`, 'utf8')).includes(homes);
        } catch {
          return false;
        }
      });
    const left = await waitFor(() => (alive().length === 0 ? [] : null), 'the codex processes to end', 30000).catch(() => alive());
    assert.deepEqual(left, []);
  });
});
