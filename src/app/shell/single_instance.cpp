// The single-instance hand-over: a lock decides who runs, a local socket carries later launches.
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "shell/single_instance_folder.hpp"

namespace nalvo::app {

namespace {

constexpr int connect_timeout_ms = 1000;
// How long a launch waits for the lock's holder to listen and to answer; the holder answers
// from its event loop, which a starting program reaches within a few seconds.
constexpr int claim_timeout_ms = 20000;
constexpr int retry_pause_ms = 20;
// What the running instance takes from one later launch, which writes its one line at once:
// beyond these the client is dropped, so no process of the user can fill its memory or keep
// connections open.
constexpr qint64 hand_over_max_bytes = 1 << 20;
constexpr int hand_over_max_ms = 3000;
constexpr char acknowledgement[] = "ok\n";

void drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

int lock_without_waiting(int descriptor) {
  int result;
  do result = flock(descriptor, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

SingleInstance::SingleInstance(const QString& identifier, SecondLaunch on_second_launch, QObject* parent)
    : QObject(parent), identifier_(identifier), on_second_launch_(std::move(on_second_launch)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      socket->setReadBufferSize(hand_over_max_bytes);
      QTimer::singleShot(hand_over_max_ms, socket, [socket] { drop(socket); });
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_hand_over(socket); });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

SingleInstance::~SingleInstance() { release(); }

// Whoever holds the lock runs; the others hand over to it, waiting while it is still starting.
Result<SingleInstance::Claim> SingleInstance::claim() {
  Result<std::string> folder = single_instance_folder();
  if (!folder) return std::move(folder).take_error();
  socket_path_ = QString::fromStdString(*folder + "/") + identifier_ + ".socket";
  std::string lock_path = *folder + "/" + identifier_.toStdString() + ".lock";
  lock_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_ < 0) return fail(lock_path + ": " + std::strerror(errno));

  QDeadlineTimer deadline(claim_timeout_ms);
  for (;;) {
    if (lock_without_waiting(lock_) == 0) {
      if (Status taken = take_name(); !taken) return std::move(taken).take_error();
      return Claim::running;
    }
    if (errno != EWOULDBLOCK) return fail(lock_path + ": " + std::strerror(errno));
    if (hand_over_to_running()) return Claim::handed_over;
    if (deadline.hasExpired()) return fail("another instance holds " + lock_path + " but does not answer");
    QThread::msleep(retry_pause_ms);
  }
}

// Only the lock's holder touches the socket's name, so what is left there is a dead program's.
Status SingleInstance::take_name() {
  QLocalServer::removeServer(socket_path_);
  if (server_.listen(socket_path_)) return {};
  std::string reason = server_.errorString().toStdString();
  release();
  return fail("cannot listen on " + socket_path_.toStdString() + ": " + reason);
}

void SingleInstance::release() {
  server_.close();  // removes the socket, while the lock still keeps others from making one
  if (lock_ < 0) return;
  flock(lock_, LOCK_UN);
  close(lock_);
  lock_ = -1;
}

// Sends {"args": [...], "cwd": "..."} and waits for the running instance to acknowledge it;
// false when nobody listens yet, or the listener went away before answering.
bool SingleInstance::hand_over_to_running() {
  QLocalSocket socket;
  socket.connectToServer(socket_path_);
  if (!socket.waitForConnected(connect_timeout_ms)) return false;
  QJsonObject message{{"args", QJsonArray::fromStringList(QCoreApplication::arguments())},
                      {"cwd", QDir::currentPath()}};
  socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n");
  QDeadlineTimer deadline(claim_timeout_ms);
  while (!socket.canReadLine()) {
    if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired()) return false;
    socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  return socket.readLine() == acknowledgement;
}

// One line per second launch; anything after it is ignored.
void SingleInstance::read_hand_over(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() >= hand_over_max_bytes) drop(socket);
    return;
  }
  QJsonObject message = QJsonDocument::fromJson(socket->readLine()).object();
  socket->write(acknowledgement);
  socket->flush();  // before the callback, which may be what ends this program
  socket->disconnectFromServer();
  QStringList arguments;
  for (const auto& value : message.value("args").toArray()) arguments << value.toString();
  on_second_launch_(arguments, message.value("cwd").toString());
}

}  // namespace nalvo::app
