// The GUI relay: a process-lifetime object, so posting never races with windows being deleted.
#include "shell/gui_thread.hpp"

#include <QMetaObject>
#include <QObject>

namespace nalvo::app {

namespace {
QObject* relay = nullptr;
}

void start_gui_relay() {
  if (!relay) relay = new QObject();  // never deleted: work may be posted until the process ends
}

void post_to_gui(std::function<void()> work) {
  QMetaObject::invokeMethod(relay, std::move(work), Qt::QueuedConnection);
}

}  // namespace nalvo::app
