// Starting a folder watcher and running its loop on its own thread.
#include "watch/folder_watcher.hpp"

#include <exception>
#include <string>
#include <system_error>

#include "common/display_path.hpp"
#include "common/log.hpp"
#include "platform/inotify_tree.hpp"
#include "watch/change_handlers.hpp"
#include "watch/file_filters.hpp"

namespace nalvo::watch {

// thread_ is the last member declared, so it is built after every other member; run() on the new
// thread reads tree_, filter_, handler_ and notes_ from the start.
FolderWatcher::FolderWatcher(std::unique_ptr<platform::InotifyTree> tree, EventSink& events,
                             std::shared_ptr<NotesState> notes, FileFilter filter, ChangeHandler handler)
    : tree_(std::move(tree)),
      events_(events),
      notes_(std::move(notes)),
      filter_(std::move(filter)),
      handler_(std::move(handler)),
      thread_([this] { run(); }) {}

FolderWatcher::~FolderWatcher() {
  // stop() comes before join() so that next() can end the loop in run(); joining first could wait
  // on a loop that never ends.
  tree_->stop();
  thread_.join();
}

// Hands every matching changed file to the handler, one at a time, until stopped.
void FolderWatcher::run() {
  // Each call yields a batch of changes; the loop ends once next() yields nothing.
  while (auto changes = tree_->next()) {
    for (const auto& change : *changes) {
      // An entry that carries an error text is logged and skipped; its path is not handed to the
      // filter.
      if (!change.error.empty()) {
        log_error("[file-watcher] evento: " + change.error + "\n");
        continue;
      }
      // A fault in one file must not end the watch of the whole folder.
      try {
        // notes_ is a shared_ptr held by the watcher, so the NotesState stays alive for every
        // handler call on this thread.
        if (filter_(change.path)) handler_(events_, *notes_, change.path);
      } catch (const std::exception& fault) {
        log_error("[file-watcher] evento: " + std::string(fault.what()) + "\n");
      }
    }
  }
}

std::unique_ptr<FolderWatcher> start_watcher(EventSink& events, std::shared_ptr<NotesState> notes,
                                             std::filesystem::path folder, FileFilter filter, ChangeHandler handler) {
  std::error_code failure;
  // With the error_code overload, status() does not throw; a failed lookup reads as not existing,
  // and the folder is then created.
  if (!std::filesystem::exists(std::filesystem::status(folder, failure))) {  // a dangling link counts as missing
    // Missing parents are created as well; the same failure code is then checked.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
      log_error("[file-watcher] criar raiz " + display_path(folder) + ": " + failure.message() + "\n");
      return nullptr;
    }
  }
  // Each watcher opens its own tree, so one folder's failure leaves the others untouched.
  auto tree = platform::InotifyTree::open();
  if (!tree) {
    log_error("[file-watcher] criar watcher: " + tree.error() + "\n");
    return nullptr;
  }
  if (auto watched = (*tree)->watch(folder); !watched) {
    log_error("[file-watcher] observar " + display_path(folder) + ": " + watched.error() + "\n");
    return nullptr;
  }
  // The thread starts in the constructor, so the watcher is only built once the folder is watched.
  auto watcher = std::make_unique<FolderWatcher>(std::move(*tree), events, std::move(notes), std::move(filter),
                                                 std::move(handler));
  log_info("[file-watcher] observando " + display_path(folder) + "\n");
  return watcher;
}

std::vector<std::unique_ptr<FolderWatcher>> start_data_watchers(EventSink& events, std::shared_ptr<NotesState> notes,
                                                                const std::filesystem::path& data_root) {
  struct Folder {
    const char* name;
    FileFilter filter;
    ChangeHandler handler;
  };
  // notes and memory share the markdown filter; only their handlers differ in how they name what
  // changed.
  const Folder folders[] = {
      {"notes", is_markdown_file, on_note_changed},
      {"memory", is_markdown_file, on_memory_changed},
      {"diagrams", is_diagram_file, on_diagram_changed},
      {"html", is_html_file, on_html_changed},
  };
  std::vector<std::unique_ptr<FolderWatcher>> watchers;
  for (const auto& folder : folders) {
    // start_watcher has already logged why a folder failed; a null result is just left out, so the
    // vector may hold fewer than four.
    if (auto watcher = start_watcher(events, notes, data_root / folder.name, folder.filter, folder.handler))
      watchers.push_back(std::move(watcher));
  }
  return watchers;
}

}  // namespace nalvo::watch
