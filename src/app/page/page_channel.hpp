// The object the main window's page reaches through the web channel: calls in; answers and events go
// out through the page outbox.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "common/command.hpp"

class QWebEnginePage;

namespace nalvo::app {

class Shell;
class PageOutbox;

class PageChannel : public QObject {
  Q_OBJECT
 public:
  PageChannel(Shell& shell, QWebEnginePage& page, std::weak_ptr<PageOutbox> outbox);

  // One call from the page: an application command, or a shell operation ("plugin:area|name").
  Q_INVOKABLE void call(const QString& id, const QString& name, const QString& arguments);

  // An answer channel whose reply reaches the page from any thread, in order with the events.
  CommandAnswer answer_for(const QString& id);
  // Runs the outbox's script in the page; call on the GUI thread.
  void deliver(const std::string& script);

 private:
  void remember_origin();

  Shell& shell_;
  QWebEnginePage& page_;
  std::weak_ptr<PageOutbox> outbox_;
  // Whether the page shows the application's own origin, kept current as its address changes.
  bool own_page_ = false;
};

// JSON text of `value`; invalid UTF-8 is replaced rather than thrown on.
std::string json_text(const Json& value);

}  // namespace nalvo::app
