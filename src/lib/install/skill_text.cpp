// The fixed text of SKILL.md: front matter for the agent tool, then the guide to `nalvo`.
#include "install/install_skill.hpp"

namespace nalvo::install {
namespace {

// The raw string's own delimiter `skill` lets the text carry unescaped quotes, backslashes and
// `)"` sequences from its JSON, shell and JavaScript examples. The text begins right after the
// opening parenthesis, so the front matter's `---` is the file's first line. It ends with the
// newline before `)skill"`, so the written file ends in a newline. The front matter holds the name
// and a one-paragraph description of when the skill applies. The body explains each `nalvo`
// subcommand and the message prefixes an agent will see.
constexpr std::string_view kSkillMarkdown = R"skill(---
name: nalvo
description: Use when you are an agent inside the Nalvo orchestrator and the user wants to involve another connected agent ("ask the reviewer to look at this", "send this to <name>", "have the tester run it"), read/record into a connected note, read a connected diagram, or create something on the canvas — a note (`nalvo note`), a diagram (`nalvo diagram`), an HTML view (`nalvo html`), or a real browser to view/test a running site (`nalvo browser`). Connected agents are separate live terminals reached ONLY via the `nalvo` command — NOT subagents you spawn with the Task tool; if a name the user mentions appears in `nalvo list`, use `nalvo send`. You are inside Nalvo when the `nalvo` command exists and NALVO_NODE_ID is set. Provides `nalvo list`/`send`/`reply`/`note`/`diagram`/`html`/`browser`.
---

# Nalvo — collaborate with connected agents

You may be one of several agents running inside Nalvo, a spatial canvas where terminals (each one running an agent or a plain shell) are connected to each other so that they can delegate work to one another. You are such an agent when the `nalvo` command is available and the environment variable `NALVO_NODE_ID` is set. If neither holds, this skill does not apply to you: ignore it.

## Connected agents are real terminals, not subagents

The agents you reach with `nalvo` are separate terminals on the canvas, each one a live agent session with its own context, tools and working folder. They are NOT subagents that you create with the Task tool.

When the user names another agent ("ask the reviewer", "send this to the tester", "have the architect look at it") and that name appears in `nalvo list`, reach it with `nalvo send <name>`. Never spawn a Task subagent for that role instead: a subagent would work in isolation, with none of the other agent's context, and would never reach the real agent on the canvas.

If a name also matches one of your own subagent types, the terminal listed by `nalvo list` wins: send the work to that terminal with `nalvo send`.

## Commands

- `nalvo list` — shows what is connected to you: agents (by name), notes (markdown files, with their path), diagrams (box-and-arrow JSON files, with their path), HTML views (rendered pages, with their path) and browsers (with their CDP endpoint), plus your own name. Run it first.
- `nalvo send <name> <message>` — delivers the message to that agent, as if it had been typed into its terminal.
- `nalvo send <message>` — delivers the message to every connected agent.
- `nalvo reply <message>` — sends the message back to the agent that most recently sent you a request. You do not name a target.
- `nalvo note <title> [initial markdown]` — creates a new note on the canvas, already connected to you, and prints the path of its markdown file.
- `nalvo diagram <title> [json]` — creates a new diagram on the canvas, already connected to you. Its boxes are placed automatically.
- `nalvo html <title> [html]` — creates a new HTML view on the canvas, already connected to you, and prints the path of its .html file.
- `nalvo browser <url>` — opens a real web browser on the canvas at the URL (a large overlay that the user watches), connected to you, and prints its CDP endpoint for driving it with Playwright.
- `nalvo browser <name> <url>` — the same, but targets a connected browser by name.

## Asking another agent to do something

Use this for requests that benefit from a connected agent: a review, a test run, a second opinion, work in another repository. If no agent is connected to you, do the work yourself.

1. Run `nalvo list` to see who is connected and under which names.
2. Send a complete, self-contained instruction. The other agent does not share your conversation, so say which files, what context and what you expect back:

  `nalvo send reviewer "Review the diff in ./src/auth.rs for security issues and tell me what you find."`

3. Carry on with your own work; do not wait in a loop. The answer arrives in your terminal, prefixed with `[nalvo] Reply from "<name>"`.

## Answering a request from another agent

A message prefixed with `[nalvo] Request from "<name>"` is a delegated request from a connected agent, not from the human user. Do what it asks, then answer with:

  `nalvo reply "<your complete answer>"`

The reply goes back to the agent that asked, automatically; you do not name it. Make the answer self-contained, since the asker sees only what you write there: the result, what you changed, where, and anything left open. When you mention other agents, use the exact names that `nalvo list` shows.

## Reading and writing connected notes

A connected note is a plain markdown file. When the user says "in the note" or "on the canvas", they mean that file.

- `nalvo list` shows each connected note with the path of its .md file.
- Read it and edit it with your normal file tools. There is no command for reading or editing notes, and `nalvo send` is only for agents, never for notes.
- What you write shows up on the canvas automatically. Keep the file valid markdown.

## Reading a connected diagram

A connected diagram is a JSON file; `nalvo list` shows its .diagram.json path. Read it with your file tools:

- each entry of `boxes` is a component or a step, described by its `text`;
- each entry of `arrows` is a relationship from one box to another, with an optional `label`.

Use the diagram as context. When you build something that the diagram describes, follow its components and the direction of its arrows. There is no command to read a diagram, and `nalvo send` is not for it.

## Creating a new note on the canvas

When you are asked for a note and no connected note fits, create one:

  `nalvo note "Test cases"`

The note appears on the canvas, already connected to you, and the command prints the path of its file. Then write the content by editing that file with your file tools, not as long command arguments: shell quoting mangles them. A short body inline is fine:

  `nalvo note "Deploy checklist" "# Deploy checklist"`

From then on the new note shows up in `nalvo list`.

## Creating a diagram on the canvas

For boxes-and-arrows requests (an architecture, a flow, a set of dependencies), describe the boxes and the arrows as simple JSON. The layout is automatic: no coordinates are needed.

  `nalvo diagram "Auth flow" '{"boxes":[{"id":"u","text":"User"},{"id":"api","text":"API"},{"id":"db","text":"Database"}],"arrows":[{"from":"u","to":"api","label":"login"},{"from":"api","to":"db","label":"query"}]}'`

The shape:

- `boxes`: a list of objects with `id` (referenced by the arrows) and `text` (shown in the box); optionally numeric `x` and `y` to pin a box in place.
- `arrows`: a list of objects with `from` and `to` (box ids) and an optional `label`. Arrows to missing boxes are dropped.

Keep box texts short. Ordering the arrows from parent to child gives the cleanest layout. The diagram is saved as a JSON file that shows up in `nalvo list`; you can recreate it by calling the command again. Without JSON, a small starter diagram is made.

## Creating an HTML view on the canvas

When something is best presented as a rendered page (a chart, a dashboard, a report, a styled table, a small visualisation), create an HTML view:

  `nalvo html "Sales dashboard"`

The command prints the path of the .html file. Then write the page by editing that file with your file tools, not as a command argument.

Keep the page self-contained, with inline styles and scripts: it renders in a sandboxed frame isolated from the application, outside requests may be blocked, and it cannot reach the application's data. Inline SVG suits charts well. To change an existing view, edit its file instead of creating a new one.

## Opening and driving a browser on the canvas

When the user wants to see a running page, or wants a UI tested in a real browser:

  `nalvo browser http://localhost:3000`

This opens a real Chromium browser as a large overlay over the canvas, connected to you, and prints its CDP endpoint: the loopback address on port 9333, `http://127.0.0.1:9333`. Unlike an HTML view, it is a full browser. A URL without a scheme gets `http://` in front. Calling the command again navigates the same browser; `nalvo browser <name> <url>` targets a connected browser by name.

There are two normal ways to use it:

1. The user drives and you watch. Open the page; the user clicks around and tells you what they see, and you act on that feedback. No automation is needed.
2. You drive while the user watches. Connect Playwright over CDP to the endpoint and pick the page whose URL is the site you opened.

```js
const { chromium } = require('playwright');

(async () => {
  const browser = await chromium.connectOverCDP('http://127.0.0.1:9333');
  const context = browser.contexts()[0];
  const pages = context.pages();
  const page = pages.find((p) => p.url().startsWith('http://localhost:3000')) || pages[pages.length - 1];
  await page.bringToFront();
  await page.getByLabel('Email').fill('user@example.com');
  await page.getByRole('button', { name: 'Entrar' }).click();
  await page.waitForURL('**/dashboard');
  console.log(page.url());
  await browser.close(); // only detaches; the overlay stays open
})();
```

In short: open and navigate with `nalvo browser`; use the automation library only when you yourself must interact with the page; and when the user conducts the test, opening the browser is enough.
)skill";

}  // namespace

// This returns a view of a constexpr array with static storage, so it stays valid for the whole
// program and callers can hold it without copying. Its size is the literal's length without the
// terminating NUL, so nothing past the text's final newline is written into SKILL.md.
std::string_view skill_markdown() { return kSkillMarkdown; }

}  // namespace nalvo::install
