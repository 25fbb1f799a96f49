// Parsing the reply line, telling success from failure, and the text printed for each verb.
#include "bridge_reply.hpp"

#include <vector>

namespace nalvo::cli {
namespace {

using nlohmann::json;

// Like the bridge's request decoder: the bracket that opens level 128 (the reply is level 1) is refused.
constexpr int kRefusedLevel = 128;

// True when a bracket outside strings opens the refused level. The parser stops at the first
// fault, and up to it this count is the parser's own depth, so whatever it would build stays
// shallower. Counting first keeps the parse linear: nlohmann's parser with a callback rescans the
// enclosing array after every value it closes.
bool opens_refused_level(std::string_view text) {
  int level = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++level >= kRefusedLevel) return true;
    } else if (c == ']' || c == '}') {
      --level;
    }
  }
  return false;
}

// The string at `key` of an object, or `fallback` when it is missing or not a string.
std::string text_at(const json& object, const char* key, const char* fallback = "?") {
  if (object.is_object()) {
    auto found = object.find(key);
    if (found != object.end() && found->is_string()) return found->get<std::string>();
  }
  return fallback;
}

// The array at `key`, or an empty one when missing or not an array; never a copy.
const json& array_at(const json& reply, const char* key) {
  static const json empty = json::array();
  auto found = reply.find(key);
  if (found != reply.end() && found->is_array()) return *found;
  return empty;
}

// `sent` when it is a non-negative integer.
std::optional<std::uint64_t> sent_count(const json& reply) {
  auto found = reply.find("sent");
  if (found != reply.end() && found->is_number_unsigned()) return found->get<std::uint64_t>();
  return std::nullopt;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The strings of the array at `key`; other items are left out.
std::vector<std::string> labels_at(const json& reply, const char* key) {
  std::vector<std::string> labels;
  for (const json& item : array_at(reply, key))
    if (item.is_string()) labels.push_back(item.get<std::string>());
  return labels;
}

// One line per target whose message waits, was shown instead of typed, or was refused.
std::string render_delivery_notes(const json& reply) {
  std::string out;
  for (const json& held : array_at(reply, "held")) {
    out += "em espera em " + quoted(text_at(held, "label")) + ": o terminal aguarda uma decisão do usuário (" +
           quoted(text_at(held, "question", "")) + "); a mensagem será digitada quando ele responder.\n";
  }
  for (const std::string& label : labels_at(reply, "shown"))
    out += "mostrada em " + quoted(label) + ", não digitada: o terminal está no prompt do shell.\n";
  for (const std::string& label : labels_at(reply, "refused"))
    out += "recusada em " + quoted(label) + ": há mensagens demais aguardando a decisão do usuário.\n";
  return out;
}

// The reply verb's line: typed, waiting, shown, or nobody got it.
std::string render_reply_sent(const json& reply) {
  if (sent_count(reply).value_or(0) != 0) return "resposta enviada ao chamador.\n";
  const std::string notes = render_delivery_notes(reply);
  return notes.empty() ? "nenhum chamador recebeu a resposta.\n" : notes;
}

// One section of documents: its heading, then "  - label: path" per item.
void render_documents(std::string& out, const json& items, const char* heading, const char* path_key,
                      const char* missing_path) {
  if (items.empty()) return;
  out += heading;
  out += '\n';
  for (const json& item : items) {
    out += "  - " + text_at(item, "label") + ": " + text_at(item, path_key, missing_path) + "\n";
  }
}

std::string render_list(const json& reply) {
  std::string out;
  auto self = reply.find("self");
  if (self != reply.end() && self->is_object()) {
    auto label = self->find("label");
    if (label != self->end() && label->is_string()) out += "Você é: " + label->get<std::string>() + "\n";
  }
  const json& connections = array_at(reply, "connections");
  const json& notes = array_at(reply, "notes");
  const json& diagrams = array_at(reply, "diagrams");
  const json& htmls = array_at(reply, "htmls");
  const json& browsers = array_at(reply, "browsers");
  if (!connections.empty()) {
    out += "Agentes conectados (use `nalvo send <nome> <mensagem>`):\n";
    for (const json& item : connections) {
      out += "  - " + text_at(item, "label") + " (" + text_at(item, "id") + ")\n";
    }
  } else if (notes.empty() && diagrams.empty() && htmls.empty() && browsers.empty()) {
    out += "(sem conexões)\n";
  }
  render_documents(out, notes,
                   "Notas conectadas (arquivos .md \u2014 leia/edite com suas ferramentas de arquivo):", "path",
                   "(caminho indisponível)");
  render_documents(out, diagrams,
                   "Diagramas conectados (arquivos .diagram.json \u2014 LEIA com suas ferramentas de arquivo pra "
                   "entender o fluxo/arquitetura; use-os como apoio, ex.: ao codificar o que descrevem):",
                   "path", "(caminho indisponível)");
  render_documents(out, htmls,
                   "Paginas HTML conectadas (arquivos .html renderizados no canvas \u2014 edite-os com suas "
                   "ferramentas de arquivo pra criar/atualizar a pagina; mantenha CSS/JS inline):",
                   "path", "(caminho indisponível)");
  render_documents(out, browsers,
                   "Navegadores conectados (webviews reais no canvas \u2014 abra/navegue com `nalvo browser <url>`; "
                   "dirija via Playwright connectOverCDP no endpoint):",
                   "cdp", "(cdp indisponível)");
  return out;
}

std::string render_browser(const json& reply) {
  auto created = reply.find("created");
  bool is_new = created != reply.end() && created->is_boolean() && created->get<bool>();
  std::string label = quoted(text_at(reply, "label"));
  std::string out = is_new ? "navegador " + label + " aberto no canvas, conectado a voce.\n"
                           : "navegador " + label + " navegou para a nova URL.\n";
  out += "url: " + text_at(reply, "url") + "\n";
  out += "CDP: " + text_at(reply, "cdp", "http://127.0.0.1:9333") + "\n";
  out += "para dirigir voce mesmo (clicar/preencher/navegar), conecte o Playwright via connectOverCDP nesse "
         "endpoint; senao, o usuario opera a janela aberta.\n";
  return out;
}

}  // namespace

json parse_bridge_reply(std::string_view text) {
  auto first = text.find_first_not_of(kReplyWhiteSpace);
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  text = text.substr(0, text.find_last_not_of(kReplyWhiteSpace) + 1);
  // Deeper values than the bridge's decoder would take are refused rather than built.
  if (opens_refused_level(text)) return json{{"ok", false}, {"error", "resposta inválida"}};
  json reply = json::parse(text, nullptr, false);
  if (reply.is_discarded()) return json{{"ok", false}, {"error", "resposta inválida"}};
  return reply;
}

std::optional<std::string> reply_failure(const json& reply) {
  if (reply.is_object()) {
    auto ok = reply.find("ok");
    if (ok != reply.end() && ok->is_boolean() && ok->get<bool>()) return std::nullopt;
  }
  return text_at(reply, "error", "erro desconhecido");
}

std::string render_bridge_reply(std::string_view verb, const json& reply) {
  if (verb == "list") return render_list(reply);
  if (verb == "send") {
    return "enviado para " + std::to_string(sent_count(reply).value_or(0)) + " terminal(is).\n" +
           render_delivery_notes(reply);
  }
  if (verb == "reply") return render_reply_sent(reply);
  std::string label = quoted(text_at(reply, "label"));
  std::string file = "arquivo: " + text_at(reply, "path") + "\n";
  if (verb == "note") {
    return "nota " + label + " criada no canvas, conectada a voce.\n" + file +
           "edite esse arquivo com suas ferramentas de arquivo para preencher/atualizar a nota.\n";
  }
  if (verb == "html") {
    return "pagina HTML " + label + " criada no canvas, conectada a voce.\n" + file +
           "edite esse arquivo com suas ferramentas de arquivo para criar/atualizar a pagina (mantenha CSS/JS "
           "inline).\n";
  }
  if (verb == "diagram") return "diagrama " + label + " criado no canvas, conectado a voce.\n" + file;
  return render_browser(reply);
}

}  // namespace nalvo::cli
