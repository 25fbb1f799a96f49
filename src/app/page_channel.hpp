// The object the main window's page reaches through the web channel: calls in, answers and events out.
#pragma once

#include <QObject>
#include <QString>

#include "common/command.hpp"

class QWebEnginePage;

namespace nalvo::app {

class Shell;

class PageChannel : public QObject {
  Q_OBJECT
 public:
  PageChannel(Shell& shell, QWebEnginePage& page);

  // One call from the page: an application command, or a shell operation ("plugin:area|name").
  Q_INVOKABLE void call(const QString& id, const QString& name, const QString& arguments);

  // An answer channel whose reply reaches the page from any thread.
  CommandAnswer answer_for(const QString& id);
  // Sends one event to the page; call on the GUI thread.
  void deliver_event(const QString& name, const QString& payload);

 Q_SIGNALS:
  void answered(const QString& id, bool resolved, const QString& value);
  void eventEmitted(const QString& name, const QString& payload);

 private:
  bool from_own_page() const;

  Shell& shell_;
  QWebEnginePage& page_;
};

// JSON text of `value`; invalid UTF-8 is replaced rather than thrown on.
QString json_text(const Json& value);

}  // namespace nalvo::app
