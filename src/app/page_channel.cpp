// Checks each page call against the access rules and hands it to the command threads or a plug-in.
#include "page_channel.hpp"

#include <QPointer>
#include <QWebEnginePage>

#include "gui_thread.hpp"
#include "shell.hpp"
#include "shell_plugins.hpp"

namespace nalvo::app {

QString json_text(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Because the channel is parented to the page, it is deleted together with the page.
PageChannel::PageChannel(Shell& shell, QWebEnginePage& page) : QObject(&page), shell_(shell), page_(page) {}

bool PageChannel::from_own_page() const {
  QUrl url = page_.url();
  return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) ==
         QString::fromStdString(shell_.context().access.origin);
}

CommandAnswer PageChannel::answer_for(const QString& id) {
  QPointer<PageChannel> self(this);
  // The value is turned into text on whatever thread answers, and the signal is emitted on the GUI
  // thread. The QPointer drops the answer if the channel was deleted in the meantime.
  return CommandAnswer([self, id](bool resolved, const Json& value) {
    QString text = json_text(value);
    post_to_gui([self, id, resolved, text] {
      if (self) Q_EMIT self->answered(id, resolved, text);
    });
  });
}

void PageChannel::deliver_event(const QString& name, const QString& payload) {
  // A page that navigated away from the application's own page hears nothing.
  if (from_own_page()) Q_EMIT eventEmitted(name, payload);
}

void PageChannel::call(const QString& id, const QString& name, const QString& arguments) {
  CommandAnswer answer = answer_for(id);
  std::string command = name.toStdString();
  if (!from_own_page()) {
    answer.reject(Json("acesso negado: só a página do próprio aplicativo chama o shell (`" + command + "`)"));
    return;
  }
  // Parsing with exceptions switched off marks bad JSON as discarded instead of throwing.
  Json args = Json::parse(arguments.toStdString(), nullptr, false);
  if (args.is_discarded() || !args.is_object()) {
    answer.reject(Json("invalid args for command `" + command + "`: expected a JSON object"));
    return;
  }
  // This is a prefix test: only plugin operations are checked against the access set. Application
  // commands reach route_command after passing just the origin and argument checks.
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
