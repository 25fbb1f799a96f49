// Spawning and ending the overlay browser; its standard error joins the application's.
#include "browser/browser_process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>

#include "browser/devtools_pipe.hpp"

namespace nalvo::app {

namespace {

constexpr int browser_reads_from = 3;  // --remote-debugging-pipe reads commands on fd 3
constexpr int browser_writes_to = 4;   // and writes its answers on fd 4

// A descriptor number above the two the child needs, so placing them never overwrites it.
int moved_above_pipe_fds(int fd) {
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, browser_writes_to + 1);
  ::close(fd);
  return moved;
}

std::string exit_description(int code, QProcess::ExitStatus status) {
  return status == QProcess::CrashExit ? "o Chromium foi encerrado por um sinal"
                                       : "o Chromium terminou com o código " + std::to_string(code);
}

}  // namespace

BrowserProcess::BrowserProcess(std::function<void(const std::string& how)> on_exit, QObject* parent)
    : QObject(parent), process_(new QProcess(this)), on_exit_(std::move(on_exit)) {
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(process_, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus status) { on_exit_(exit_description(code, status)); });
}

BrowserProcess::~BrowserProcess() { stop(); }

void BrowserProcess::stop() {
  process_->disconnect(this);
  if (process_->state() == QProcess::NotRunning) return;
  process_->terminate();
  if (!process_->waitForFinished(3000)) {
    process_->kill();
    process_->waitForFinished(3000);
  }
}

Status BrowserProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
  if (!QFileInfo(QString::fromStdString(program)).isExecutable())
    return fail("Chromium não encontrado em " + program + " (instale o pacote chromium)");
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return fail(std::string("canal DevTools: ") + std::strerror(errno));
  int mine = moved_above_pipe_fds(pair[0]);
  int theirs = moved_above_pipe_fds(pair[1]);
  if (mine < 0 || theirs < 0) {
    if (mine >= 0) ::close(mine);
    if (theirs >= 0) ::close(theirs);
    return fail(std::string("canal DevTools: ") + std::strerror(errno));
  }

  pid_t parent = getpid();
  // Runs in the child between fork and exec: only async-signal-safe calls.
  process_->setChildProcessModifier([parent, theirs] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);  // the application ended before the signal was armed
    dup2(theirs, browser_reads_from);
    dup2(theirs, browser_writes_to);
    // Nothing else the application holds (terminals, sockets) may stay open in the browser.
    close_range(browser_writes_to + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  });
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  process_->start(QString::fromStdString(program), list);
  bool started = process_->waitForStarted(10000);
  ::close(theirs);
  if (!started) {
    ::close(mine);
    return fail("o Chromium não iniciou: " + process_->errorString().toStdString());
  }
  pipe_ = new DevToolsPipe(mine, this);
  return {};
}

std::uint32_t BrowserProcess::pid() const { return static_cast<std::uint32_t>(process_->processId()); }

}  // namespace nalvo::app
