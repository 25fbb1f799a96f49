// Bodies of the shell operations: QClipboard, QFileDialog, QDesktopServices and re-execution.
#include "shell/shell_plugins.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <array>
#include <optional>

#include "shell/shell.hpp"
#include "shell/shell_updater.hpp"

namespace nalvo::app {

namespace {

// One operation: its decoded arguments, the raw argument object, and the call's answer.
using Operation = void (*)(Shell&, const CommandArgs&, const Json&, const CommandAnswer&);

void listen_event(Shell&, const CommandArgs& args, const Json&, const CommandAnswer& answer) {
  args.text("event");  // events are broadcast to the page, which keeps its own handlers
  answer.resolve(nullptr);
}

// Both forms reach every page: the main window's page is the only one that listens.
void emit_event(Shell& shell, const CommandArgs& args, const Json& raw, const CommandAnswer& answer) {
  std::string event = args.text("event");
  shell.emit(event, raw.value("payload", Json(nullptr)));
  answer.resolve(nullptr);
}

void read_clipboard(Shell&, const CommandArgs&, const Json&, const CommandAnswer& answer) {
  answer.resolve(QGuiApplication::clipboard()->text().toStdString());
}

void write_clipboard(Shell&, const CommandArgs& args, const Json&, const CommandAnswer& answer) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(args.text("text")));
  answer.resolve(nullptr);
}

// The picker runs after this operation has returned, so its own event loop nests nothing.
void open_dialog(Shell& shell, const CommandArgs& args, const Json& raw, const CommandAnswer& answer) {
  const Json directory = raw.value("directory", Json(false));
  if (!directory.is_boolean()) args.reject("directory", "expected a boolean");
  bool folder = directory.get<bool>();
  QString title = QString::fromStdString(args.optional_text("title").value_or(""));
  QPointer<QWidget> parent = shell.window(main_window_label);
  QTimer::singleShot(0, [parent, folder, title, answer] {
    QString chosen = folder ? QFileDialog::getExistingDirectory(parent, title)
                            : QFileDialog::getOpenFileName(parent, title);
    answer.resolve(chosen.isEmpty() ? Json(nullptr) : Json(chosen.toStdString()));
  });
}

void open_url(Shell&, const CommandArgs& args, const Json&, const CommandAnswer& answer) {
  std::string url = args.text("url");
  if (!opener_allows(url)) {
    answer.reject("URL não permitida pelo abridor: " + url);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode))) {
    answer.reject("falha ao abrir " + url);
    return;
  }
  answer.resolve(nullptr);
}

void reveal_item(Shell&, const CommandArgs& args, const Json&, const CommandAnswer& answer) {
  std::string path = args.text("path");
  QFileInfo item(QString::fromStdString(path));
  if (!item.exists()) {
    answer.reject("caminho não encontrado: " + path);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(item.absolutePath()))) {
    answer.reject("falha ao abrir a pasta de " + path);
    return;
  }
  answer.resolve(nullptr);
}

void restart(Shell& shell, const CommandArgs&, const Json&, const CommandAnswer& answer) {
  Status outcome = shell.relaunch();
  if (!outcome) answer.reject(outcome.error());
  // On success the call stays unanswered: the page goes away with this run.
}

void check_update(Shell& shell, const CommandArgs&, const Json&, const CommandAnswer& answer) {
  shell.updater().check(answer);
}

// Progress goes out under the page script's own id, so only that call's callback hears it.
void download_and_install_update(Shell& shell, const CommandArgs& args, const Json&, const CommandAnswer& answer) {
  std::string id = args.text("id");
  shell.updater().download_and_install(id, answer);
}

struct Provided {
  const char* operation;
  std::optional<Plugin> plugin;  // the plug-in that must be registered; events need none
  Operation run;
};

const std::array<Provided, 12> provided = {{
    {"plugin:event|listen", std::nullopt, listen_event},
    {"plugin:event|unlisten", std::nullopt, listen_event},
    {"plugin:event|emit", std::nullopt, emit_event},
    {"plugin:event|emit_to", std::nullopt, emit_event},
    {"plugin:clipboard|read_text", Plugin::clipboard, read_clipboard},
    {"plugin:clipboard|write_text", Plugin::clipboard, write_clipboard},
    {"plugin:dialog|open", Plugin::dialog, open_dialog},
    {"plugin:opener|open_url", Plugin::opener, open_url},
    {"plugin:opener|reveal_item_in_dir", Plugin::opener, reveal_item},
    {"plugin:updater|check", Plugin::updater, check_update},
    {"plugin:updater|download_and_install", Plugin::updater, download_and_install_update},
    {"plugin:process|restart", Plugin::process, restart},
}};

}  // namespace

bool opener_allows(const std::string& url) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"})
    if (url.rfind(prefix, 0) == 0) return true;
  return false;
}

void run_plugin_operation(Shell& shell, const std::string& operation, const Json& args, const CommandAnswer& answer) {
  for (const Provided& entry : provided) {
    if (operation != entry.operation) continue;
    if (entry.plugin && !shell.has_plugin(*entry.plugin)) break;
    try {
      entry.run(shell, CommandArgs(operation, args), args, answer);
    } catch (const CommandDecodeError& error) {
      answer.reject(error.text);
    }
    return;
  }
  answer.reject("operação não disponível neste shell: " + operation);
}

}  // namespace nalvo::app
