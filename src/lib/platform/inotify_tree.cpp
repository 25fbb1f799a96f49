// Recursive inotify watch: new subfolders are watched and scanned as they appear.
#include "platform/inotify_tree.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace nalvo::platform {
namespace {

constexpr std::uint32_t folder_mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_ONLYDIR | IN_EXCL_UNLINK;

std::string system_text(int error) { return std::system_category().message(error); }

bool inside(const std::filesystem::path& candidate, const std::filesystem::path& folder) {
  const std::string& text = candidate.native();
  const std::string& prefix = folder.native();
  return text == prefix || (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
                            text[prefix.size()] == '/');
}

}  // namespace

Result<std::unique_ptr<InotifyTree>> InotifyTree::open() {
  int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return fail(system_text(errno));
  int stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop_fd < 0) {
    int error = errno;
    close(inotify_fd);
    return fail(system_text(error));
  }
  return std::unique_ptr<InotifyTree>(new InotifyTree(inotify_fd, stop_fd));
}

InotifyTree::~InotifyTree() {
  close(inotify_fd_);
  close(stop_fd_);
}

// Adds one folder's watch; answers the descriptor, or -1 with errno set. Only the root may be a
// symbolic link: links below it are not followed, so a link loop cannot make the tree endless.
int InotifyTree::add_folder(const std::filesystem::path& folder, bool follow_link) {
  int descriptor = inotify_add_watch(inotify_fd_, folder.c_str(), folder_mask | (follow_link ? 0 : IN_DONT_FOLLOW));
  if (descriptor >= 0) folders_[descriptor] = folder;
  return descriptor;
}

// Watches `folder` and its subfolders; the watch goes on before the listing, so a file created
// meanwhile is either listed or notified (possibly both).
void InotifyTree::add_tree(const std::filesystem::path& folder, bool report_files, std::vector<TreeChange>& changes) {
  if (add_folder(folder, false) < 0) {
    int error = errno;
    if (error != ENOENT && error != ENOTDIR)  // gone again before we got to it
      changes.push_back({{}, folder.string() + ": " + system_text(error)});
    return;
  }
  std::error_code failure;
  for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    auto status = it->symlink_status(failure);
    if (failure) break;
    if (std::filesystem::is_directory(status)) add_tree(it->path(), report_files, changes);
    else if (report_files && std::filesystem::is_regular_file(status)) changes.push_back({it->path(), {}});
  }
}

// Drops the watches of a folder that moved away; its descriptors would otherwise name stale paths.
void InotifyTree::forget_tree(const std::filesystem::path& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (inside(it->second, folder)) {
      inotify_rm_watch(inotify_fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

Status InotifyTree::watch(const std::filesystem::path& root) {
  if (add_folder(root, true) < 0) return fail(system_text(errno));
  std::error_code failure;
  for (std::filesystem::directory_iterator it(root, failure), end; !failure && it != end; it.increment(failure)) {
    auto status = it->symlink_status(failure);
    if (!failure && std::filesystem::is_directory(status)) add_tree(it->path(), false, pending_);
  }
  if (failure) pending_.push_back({{}, root.string() + ": " + failure.message()});
  return {};
}

// Reads one batch of inotify events and turns them into changes.
void InotifyTree::read_events(std::vector<TreeChange>& changes) {
  alignas(inotify_event) char buffer[64 * 1024];
  ssize_t length = read(inotify_fd_, buffer, sizeof buffer);
  if (length < 0) {
    if (errno != EAGAIN && errno != EINTR) changes.push_back({{}, system_text(errno)});
    return;
  }
  for (ssize_t offset = 0; offset < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    if (event->mask & IN_Q_OVERFLOW) {
      changes.push_back({{}, "fila de eventos cheia; alterações perdidas"});
      continue;
    }
    if (event->mask & IN_IGNORED) {
      folders_.erase(event->wd);
      continue;
    }
    auto folder = folders_.find(event->wd);
    if (folder == folders_.end() || event->len == 0) continue;
    std::filesystem::path path = folder->second / std::string(event->name, strnlen(event->name, event->len));
    if (event->mask & IN_ISDIR) {
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) add_tree(path, true, changes);
      else if (event->mask & IN_MOVED_FROM) forget_tree(path);
    } else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
      changes.push_back({std::move(path), {}});
    }
  }
}

std::optional<std::vector<TreeChange>> InotifyTree::next() {
  std::vector<TreeChange> changes;
  changes.swap(pending_);
  while (!stopped_ && changes.empty()) {
    pollfd waits[2] = {{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      changes.push_back({{}, system_text(errno)});
      return changes;
    }
    if (waits[0].revents) stopped_ = true;
    else if (waits[1].revents) read_events(changes);
  }
  if (stopped_) return std::nullopt;
  return changes;
}

void InotifyTree::stop() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(stop_fd_, &one, sizeof one);
}

}  // namespace nalvo::platform
