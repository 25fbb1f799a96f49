// The single-instance hand-over over a local socket named from the identifier and the user.
#include "single_instance.hpp"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace nalvo::app {

namespace {

QString user_name() {
  if (const passwd* entry = getpwuid(getuid())) return QString::fromLocal8Bit(entry->pw_name);
  return QString::number(getuid());
}

constexpr int hand_over_timeout_ms = 3000;

}  // namespace

SingleInstance::SingleInstance(const QString& identifier, SecondLaunch on_second_launch, QObject* parent)
    : QObject(parent), name_(identifier + "-" + user_name()), on_second_launch_(std::move(on_second_launch)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_hand_over(socket); });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

bool SingleInstance::claim() {
  if (hand_over_to_running()) return false;
  if (server_.listen(name_)) return true;
  // Nobody answered, so the name is left over from a program that died: take it.
  QLocalServer::removeServer(name_);
  return server_.listen(name_);
}

void SingleInstance::release() { server_.close(); }

// Sends {"args": [...], "cwd": "..."} to a running instance; false when none answers.
bool SingleInstance::hand_over_to_running() {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(hand_over_timeout_ms)) return false;
  QJsonObject message{{"args", QJsonArray::fromStringList(QCoreApplication::arguments())},
                      {"cwd", QDir::currentPath()}};
  socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n");
  socket.waitForBytesWritten(hand_over_timeout_ms);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(hand_over_timeout_ms);
  return true;
}

// One line per second launch; anything after it is ignored.
void SingleInstance::read_hand_over(QLocalSocket* socket) {
  if (!socket->canReadLine()) return;
  QJsonObject message = QJsonDocument::fromJson(socket->readLine()).object();
  socket->disconnectFromServer();
  QStringList arguments;
  for (const auto& value : message.value("args").toArray()) arguments << value.toString();
  on_second_launch_(arguments, message.value("cwd").toString());
}

}  // namespace nalvo::app
