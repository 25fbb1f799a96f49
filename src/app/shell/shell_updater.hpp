// The updater plug-in's shell side: the feed and the package fetched with Qt, checked and installed by the core.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/command.hpp"
#include "update/update_feed.hpp"
#include "update/update_settings.hpp"

class QNetworkAccessManager;
class QNetworkReply;

namespace nalvo::app {

// The event that carries download progress to the page's shell script: {id, event, data?}.
inline constexpr const char* updater_progress_event = "updater://progress";

// One progress event of a download: {id, event: "Started"|"Progress"|"Finished", data?}.
using ProgressSink = std::function<void(const Json& progress)>;
// Runs a task off the GUI thread.
using BackgroundRunner = std::function<void(std::function<void()>)>;

// Lives on the GUI thread; its calls answer through the given CommandAnswer.
class ShellUpdater {
 public:
  ShellUpdater(update::UpdateSettings settings, std::string current_version, std::filesystem::path executable,
               ProgressSink progress, BackgroundRunner background);
  ~ShellUpdater();
  ShellUpdater(const ShellUpdater&) = delete;
  ShellUpdater& operator=(const ShellUpdater&) = delete;

  // Answers null, or {version, notes, date} of the offered update, which becomes the pending one.
  void check(const CommandAnswer& answer);

  // Downloads the pending update, reporting progress under `id`, then verifies and installs it
  // off the GUI thread; answers null once it is in place.
  void download_and_install(const std::string& id, const CommandAnswer& answer);

 private:
  QNetworkReply* get(const std::string& url);

  update::UpdateSettings settings_;
  std::string current_version_;
  std::filesystem::path executable_;
  ProgressSink progress_;
  BackgroundRunner background_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::optional<update::OfferedUpdate> pending_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace nalvo::app
