// The verb browser: point a connected browser node at a URL, or have the page make one.
#include <optional>

#include "bridge/bridge_events.hpp"
#include "bridge/bridge_verbs.hpp"
#include "bridge/browser_url.hpp"
#include "bridge/node_ids.hpp"
#include "bridge/node_labels.hpp"
#include "bridge/text_rules.hpp"
#include "common/log.hpp"

namespace nalvo::bridge {
namespace {

// Reply when the requester is not among the graph's labels.
constexpr const char* kBrowserFocusText =
    "seu workspace nao esta em foco no canvas \u2014 o navegador so abre no workspace ativo";

struct BrowserChoice {
  std::string node_id;  // empty for a new node, made once the lock is released
  std::string label;
  // True only for a browser this verb is about to add rather than navigate.
  bool created = false;
};

// The first neighbour of kind "browser" that the target names (any, without a target).
std::optional<BrowserChoice> find_connected_browser(const GraphFields& graph, const std::string& from,
                                                    const std::optional<std::string>& target) {
  auto neighbours = graph.adjacency.find(from);
  if (neighbours == graph.adjacency.end()) return std::nullopt;
  for (const std::string& id : neighbours->second) {
    auto kind = graph.kinds.find(id);
    if (kind == graph.kinds.end() || kind->second != "browser") continue;
    std::string label = label_of(graph, id);
    // The target matches the id or the label exactly, with no trimming or case folding; with
    // several matches the adjacency order picks the first.
    if (!target || id == *target || label == *target) return BrowserChoice{id, std::move(label), false};
  }
  return std::nullopt;
}

}  // namespace

BridgeReply verb_browser(const BridgeRequest& request, const BridgeContext& context) {
  const std::string_view typed = request.url ? trim_white_space(*request.url) : std::string_view();
  if (typed.empty()) return ErrorReply{"uso: nalvo browser [nome] <url>"};
  const std::string url = normalize_browser_url(typed);

  std::optional<std::string> workspace_id;
  bool on_canvas = false;
  std::optional<BrowserChoice> choice;
  // All graph reads happen in one locked call. Early returns leave the later locals at their
  // defaults, which the checks below test in this order.
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    workspace_id = graph.active_workspace_id;
    if (!workspace_id) return;
    on_canvas = graph.labels.count(request.from) > 0;
    if (!on_canvas) return;
    choice = find_connected_browser(graph, request.from, request.target);
    // A target that matched nothing is never created; only an untargeted request with no connected
    // browser makes a new one.
    if (choice || request.target) return;
    const auto taken = collect_taken_labels(graph);
    // The base label comes from the URL, and a candidate counts as taken when its trimmed,
    // lower-cased key is in the collected set.
    choice = BrowserChoice{"", first_free_label(browser_label_from_url(url), [&](const std::string& candidate) {
                             return taken.count(label_key(candidate)) > 0;
                           }),
                           true};
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (!workspace_id) return ErrorReply{kNoWorkspaceText};
  if (!on_canvas) return ErrorReply{kBrowserFocusText};
  // Reached only with a target, since an untargeted request always ends with a choice.
  if (!choice) return ErrorReply{"nenhum navegador conectado chamado \"" + *request.target + "\""};

  // A new node's id is made here, after the lock is released.
  if (choice->created) choice->node_id = new_browser_id();
  emit_event(context.events, kBrowserOpenEvent,
             serialize_browser_open_event({*workspace_id, request.from, choice->node_id, choice->label, url, choice->created}));
  log_info("[bridge] browser '" + choice->label + "' " + (choice->created ? "criado" : "navegado") + " por " +
           request.from + " (" + choice->node_id + ") -> " + url + "\n");
  return BrowserReply{kBrowserCdpUrl, choice->created, choice->label, url};
}

}  // namespace nalvo::bridge
