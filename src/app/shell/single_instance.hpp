// One running program per user: a second launch hands its arguments to the first and exits.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/result.hpp"

class QLocalSocket;

namespace nalvo::app {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  using SecondLaunch = std::function<void(const QStringList& arguments, const QString& working_folder)>;
  enum class Claim { running, handed_over };

  SingleInstance(const QString& identifier, SecondLaunch on_second_launch, QObject* parent = nullptr);
  ~SingleInstance() override;

  // `running` when this process is now the instance; `handed_over` when another one runs and
  // has taken this launch's arguments (the caller then exits 0); an error when neither can be.
  Result<Claim> claim();
  // Frees the name, so a re-executed program can claim it again.
  void release();

 private:
  Status take_name();
  bool hand_over_to_running();
  void read_hand_over(QLocalSocket* socket);

  QString identifier_;
  SecondLaunch on_second_launch_;
  QLocalServer server_;
  QString socket_path_;
  int lock_ = -1;  // held with flock by the running instance for its whole life
};

}  // namespace nalvo::app
