// Stands in for the program in the single-instance tests: waits at a start gate, claims, reports.
// Standard output gets "running" or "handed over"; the running one then writes "hand-over" for
// each later launch and ends once it has seen as many as its argument says (ten seconds at most).
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "shell/app_config.hpp"
#include "shell/single_instance.hpp"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int expected = argc > 1 ? std::atoi(argv[1]) : 0;
  // The test holds the other end of standard input and closes it to start every probe at once.
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  int seen = 0;
  nalvo::app::SingleInstance instance(nalvo::app::app_identifier, [&](const QStringList&, const QString&) {
    std::puts("hand-over");
    std::fflush(stdout);
    if (++seen >= expected) application.quit();
  });
  auto claimed = instance.claim();
  if (!claimed) {
    std::fprintf(stderr, "%s\n", claimed.error().c_str());
    return 1;
  }
  if (*claimed == nalvo::app::SingleInstance::Claim::handed_over) {
    std::puts("handed over");
    return 0;
  }
  std::puts("running");
  std::fflush(stdout);
  if (expected == 0) return 0;
  QTimer::singleShot(10000, &application, [&] { application.exit(2); });
  return application.exec();
}
