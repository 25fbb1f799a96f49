// Checks each page call against the access rules and hands it to the command threads or a plug-in.
#include "page/page_channel.hpp"

#include <QWebEnginePage>
#include <QWebEngineScript>

#include "page/main_page.hpp"
#include "page/page_outbox.hpp"
#include "shell/shell.hpp"
#include "shell/shell_plugins.hpp"

namespace nalvo::app {

// An indent of -1 gives compact text, and ensure_ascii false keeps non-ASCII characters as they
// are. The replace handler substitutes U+FFFD for invalid UTF-8 instead of throwing.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The channel is parented to the page, so it is deleted with it. own_page_ is computed at once and
// recomputed on every address change.
PageChannel::PageChannel(Shell& shell, QWebEnginePage& page, std::weak_ptr<PageOutbox> outbox)
    : QObject(&page), shell_(shell), page_(page), outbox_(std::move(outbox)) {
  remember_origin();
  connect(&page_, &QWebEnginePage::urlChanged, this, [this] { remember_origin(); });
}

void PageChannel::remember_origin() {
  own_page_ = is_on_origin(page_.url(), shell_.context().access.origin);
}

// The answer holds only a weak reference to the outbox, so a reply that arrives after the outbox
// is gone is dropped.
CommandAnswer PageChannel::answer_for(const QString& id) {
  return CommandAnswer([outbox = outbox_, id = id.toStdString()](bool resolved, const Json& value) {
    if (auto target = outbox.lock()) target->post_answer(id, resolved, json_text(value));
  });
}

void PageChannel::deliver(const std::string& script) {
  // A page that navigated away from the application's own page hears nothing.
  if (own_page_) page_.runJavaScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
                                     QWebEngineScript::MainWorld);
}

// Checks run in this order: origin, then JSON object arguments, then the access rules for
// "plugin:" names. Each rejection answers through the same id. Plug-in operations run on the
// thread that received the call; other names go to the shell's command routing.
void PageChannel::call(const QString& id, const QString& name, const QString& arguments) {
  CommandAnswer answer = answer_for(id);
  std::string command = name.toStdString();
  if (!own_page_) {
    answer.reject(Json("acesso negado: só a página do próprio aplicativo chama o shell (`" + command + "`)"));
    return;
  }
  // With exceptions off, malformed text parses to a discarded value instead of throwing.
  Json args = Json::parse(arguments.toStdString(), nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    answer.reject(Json("invalid args for command `" + command + "`: expected a JSON object"));
    return;
  }
  if (command.rfind("plugin:", 0) == 0) {
    if (!shell_.context().access.allows(command)) {
      answer.reject(Json("operação não permitida pelas regras de acesso: " + command));
      return;
    }
    run_plugin_operation(shell_, command, args, answer);
    return;
  }
  shell_.route_command(CommandCall{std::move(command), std::move(args), answer});
}

}  // namespace nalvo::app
