// The Qt application the shell's tests run their events in: made once, on first use, for the whole test program.
#pragma once

#include <QCoreApplication>

namespace nalvo::app {

inline QCoreApplication& test_application() {
  static int argc = 1;
  static char name[] = "nalvo_shell_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

}  // namespace nalvo::app
