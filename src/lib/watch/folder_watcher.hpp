// Folder watchers: report files written behind the application's back to the page.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "common/event_sink.hpp"
#include "store/notes_state.hpp"

namespace nalvo::platform {
class InotifyTree;
}

namespace nalvo::watch {

// Whether a changed path is one the watcher cares about.
using FileFilter = std::function<bool(const std::filesystem::path&)>;
// Reads a changed file back and emits its event when the change is not the application's own.
using ChangeHandler = std::function<void(EventSink&, NotesState&, const std::filesystem::path&)>;

// One watched folder tree with its own thread; destruction stops and joins the thread.
class FolderWatcher {
 public:
  FolderWatcher(std::unique_ptr<platform::InotifyTree> tree, EventSink& events, std::shared_ptr<NotesState> notes,
                FileFilter filter, ChangeHandler handler);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

 private:
  void run();

  std::unique_ptr<platform::InotifyTree> tree_;
  EventSink& events_;
  std::shared_ptr<NotesState> notes_;
  FileFilter filter_;
  ChangeHandler handler_;
  std::thread thread_;
};

// Watches `folder` recursively (creating it when missing); logs its own failures and then answers null.
std::unique_ptr<FolderWatcher> start_watcher(EventSink& events, std::shared_ptr<NotesState> notes,
                                             std::filesystem::path folder, FileFilter filter, ChangeHandler handler);

// Starts the watchers of notes, memory, diagrams and html under the home data folder, in that order;
// the ones that failed to start are left out.
std::vector<std::unique_ptr<FolderWatcher>> start_data_watchers(EventSink& events, std::shared_ptr<NotesState> notes,
                                                                const std::filesystem::path& data_root);

}  // namespace nalvo::watch
