// Recursive inotify watch of one folder tree: files written or moved into place, as full paths.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"

namespace nalvo::platform {

// One report of the tree: a file that was written or moved into place, or a watch error.
struct TreeChange {
  std::filesystem::path path;  // the changed file, when `error` is empty
  std::string error;           // what went wrong while watching
};

class InotifyTree {
 public:
  // Opens the inotify instance and the stop signal.
  static Result<std::unique_ptr<InotifyTree>> open();
  ~InotifyTree();
  InotifyTree(const InotifyTree&) = delete;
  InotifyTree& operator=(const InotifyTree&) = delete;

  // Watches `root` and every folder below it; fails only when the root itself cannot be watched.
  Status watch(const std::filesystem::path& root);
  // Waits for the next changes; null once `stop` was called.
  std::optional<std::vector<TreeChange>> next();
  // Wakes `next` for good; safe from any thread.
  void stop();

 private:
  InotifyTree(int inotify_fd, int stop_fd) : inotify_fd_(inotify_fd), stop_fd_(stop_fd) {}
  int add_folder(const std::filesystem::path& folder, bool follow_link);
  void add_tree(const std::filesystem::path& folder, bool report_files, std::vector<TreeChange>& changes);
  void forget_tree(const std::filesystem::path& folder);
  void read_events(std::vector<TreeChange>& changes);

  int inotify_fd_;
  int stop_fd_;
  bool stopped_ = false;
  std::unordered_map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
  std::vector<TreeChange> pending_;
};

}  // namespace nalvo::platform
