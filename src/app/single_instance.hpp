// One running program per user: a second launch hands its arguments to the first and exits.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace nalvo::app {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  using SecondLaunch = std::function<void(const QStringList& arguments, const QString& working_folder)>;

  SingleInstance(const QString& identifier, SecondLaunch on_second_launch, QObject* parent = nullptr);

  // True when this process is now the running instance; false when another one runs and has
  // been handed this launch's arguments (the caller then exits 0).
  bool claim();
  // Frees the name, so a re-executed program can claim it again.
  void release();

 private:
  void read_hand_over(class QLocalSocket* socket);
  bool hand_over_to_running();

  QString name_;
  SecondLaunch on_second_launch_;
  QLocalServer server_;
};

}  // namespace nalvo::app
