// The verbs note, html and diagram: write a new document file and tell the page to show it.
#include <filesystem>

#include "bridge/bridge_events.hpp"
#include "bridge/bridge_verbs.hpp"
#include "bridge/node_ids.hpp"
#include "bridge/node_labels.hpp"
#include "bridge/text_rules.hpp"
#include "common/display_path.hpp"
#include "common/log.hpp"
#include "store/data_paths.hpp"
#include "store/text_files.hpp"

namespace nalvo::bridge {
namespace {

// Where a verb's content comes from: the request's message text, or its diagram field checked as a
// JSON object.
enum class ContentSource { message, diagram };

// What makes one creating verb differ from the others.
struct CreateSettings {
  const char* kind;
  const char* usage;
  const char* focus;
  ContentSource source;
  // Maps workspace id and node id to the file path, or an error.
  Result<std::filesystem::path> (*resolve)(std::string_view, std::string_view);
  const char* write_failure;
  const char* event;
  const char* log_format;  // label, requester, node id
  // Called with the final, de-duplicated label, not the typed title.
  std::string (*default_content)(const std::string& label);
};

// Written when no diagram is given: two boxes joined by one arrow.
constexpr const char* kDefaultDiagram =
    R"({"boxes":[{"id":"a","text":"Inicio"},{"id":"b","text":"Fim"}],"arrows":[{"from":"a","to":"b"}]})";

std::string default_note(const std::string& label) { return "# " + label + "\n"; }

std::string default_html(const std::string& label) {
  return "<!doctype html>\n"
         "<html lang=\"pt-br\"><head><meta charset=\"utf-8\">\n"
         "<title>" + label + "</title></head>\n"
         "<body style=\"font-family:system-ui,sans-serif;margin:0;padding:24px;color:#e5e5e5;background:#141414\">\n"
         "<h1 style=\"color:#5eead4\">" + label + "</h1>\n"
         "<p style=\"color:#aaa\">Conteudo sendo gerado\u2026</p>\n"
         "</body></html>\n";
}

std::string default_diagram(const std::string&) { return kDefaultDiagram; }

// One settings table per verb; each log format has three places that format_line fills with label,
// requester and node id.
const CreateSettings note_settings = {
    "note", "uso: nalvo note <titulo> [conteudo inicial]",
    "seu workspace nao esta em foco no canvas \u2014 a criacao de notas so funciona no workspace ativo",
    ContentSource::message, store::note_path, "gravar nota: ", "nalvo-note-created",
    "[bridge] nota '{}' criada por {} ({})\n", default_note};
const CreateSettings html_settings = {
    "html", "uso: nalvo html <titulo> [html inicial]",
    "seu workspace nao esta em foco no canvas \u2014 a criacao de paginas HTML so funciona no workspace ativo",
    ContentSource::message, store::html_path, "gravar html: ", "nalvo-html-created",
    "[bridge] html '{}' criado por {} ({})\n", default_html};
const CreateSettings diagram_settings = {
    "diagram", "uso: nalvo diagram <titulo> [json {boxes,arrows}]",
    "seu workspace nao esta em foco no canvas \u2014 a criacao de diagramas so funciona no workspace ativo",
    ContentSource::diagram, store::diagram_path, "gravar diagrama: ", "nalvo-diagram-created",
    "[bridge] diagrama '{}' criado por {} ({})\n", default_diagram};

// Fills the "{}" places of `format` in order.
std::string format_line(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string line;
  auto value = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // An unmatched "{}" past the last value stays literal and extra values are ignored: "a {} b
    // {}" with only x gives "a x b {}". At the last byte compare sees fewer than two bytes and
    // does not match.
    if (format.compare(i, 2, "{}") == 0 && value != values.end()) {
      line += *value++;
      ++i;
    } else {
      line += format[i];
    }
  }
  return line;
}

// The file's content: the agent's text, or the kind's default built with the final label.
Result<std::string> choose_content(const CreateSettings& settings, const BridgeRequest& request,
                                   const std::string& label) {
  if (settings.source == ContentSource::message) {
    // The message is kept as typed, untrimmed, as long as it holds anything besides white space;
    // otherwise the default applies.
    if (request.message && !trim_white_space(*request.message).empty()) return *request.message;
    return settings.default_content(label);
  }
  if (!request.diagram) return settings.default_content(label);
  const std::string_view trimmed = trim_white_space(*request.diagram);
  if (trimmed.empty()) return settings.default_content(label);
  // Parsed without exceptions, so bad JSON comes back as a discarded value. Only the top-level
  // kind is checked, so an object without boxes or arrows passes, and the trimmed text is stored
  // as given, not re-serialized.
  const Json parsed = Json::parse(trimmed.begin(), trimmed.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    return fail("o diagrama precisa ser um objeto JSON {boxes:[...],arrows:[...]}");
  return std::string(trimmed);
}

BridgeReply create_document(const CreateSettings& settings, const BridgeRequest& request, const BridgeContext& context) {
  // A missing or white-space-only title returns the verb's usage text.
  const std::string_view title = request.title ? trim_white_space(*request.title) : std::string_view();
  if (title.empty()) return ErrorReply{settings.usage};
  std::optional<std::string> workspace_id;
  bool on_canvas = false;
  std::string label;
  const bool usable = context.graph->with_lock([&](GraphFields& graph) {
    workspace_id = graph.active_workspace_id;
    if (!workspace_id) return;
    on_canvas = graph.labels.count(request.from) > 0;
    if (!on_canvas) return;
    // The label starts from the trimmed title and moves on while find_node_by_label finds a node
    // with that candidate.
    label = first_free_label(std::string(title), [&](const std::string& candidate) {
      return find_node_by_label(graph, candidate);
    });
  });
  if (!usable) return ErrorReply{kGraphLockText};
  if (!workspace_id) return ErrorReply{kNoWorkspaceText};
  if (!on_canvas) return ErrorReply{settings.focus};

  // Id, content, path and file all come after the lock is released; content is chosen first, so a
  // rejected diagram writes nothing.
  const std::string node_id = new_node_id(settings.kind);
  Result<std::string> content = choose_content(settings, request, label);
  if (!content) return ErrorReply{content.error()};
  auto path = settings.resolve(*workspace_id, node_id);
  if (!path) return ErrorReply{path.error()};
  // A write error is reported with the verb's prefix, and no event or log line follows.
  if (Status written = store::write_text_file(*path, *content); !written)
    return ErrorReply{settings.write_failure + written.error()};

  // The event is sent only after the file is written, and it carries the content too.
  emit_event(context.events, settings.event,
             serialize_node_created_event({*workspace_id, request.from, node_id, label, *content}));
  log_info(format_line(settings.log_format, {label, request.from, node_id}));
  // The reply shows the final label, which may differ from the title, and the path in display
  // form.
  return CreatedReply{label, display_path(*path)};
}

}  // namespace

// Each verb only picks its settings table.
BridgeReply verb_note(const BridgeRequest& request, const BridgeContext& context) {
  return create_document(note_settings, request, context);
}

BridgeReply verb_html(const BridgeRequest& request, const BridgeContext& context) {
  return create_document(html_settings, request, context);
}

BridgeReply verb_diagram(const BridgeRequest& request, const BridgeContext& context) {
  return create_document(diagram_settings, request, context);
}

}  // namespace nalvo::bridge
