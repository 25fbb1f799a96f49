// Runs store command entries the way the dispatcher does, in a throw-away home folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/command.hpp"
#include "store/notes_state.hpp"
#include "common/command_entries.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_home.hpp"

namespace nalvo::testing {

struct EntryAnswer {
  bool resolved = false;
  Json value;
  int answers = 0;
  std::string out;  // what the command wrote to standard output
};

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : notes(std::make_shared<NotesState>()) { states.manage(notes); }

  // Calls `entry` with `args`, answering the call as the dispatcher would, and captures stdout.
  EntryAnswer run(const CommandEntry& entry, Json args = Json::object()) {
    auto answer = std::make_shared<EntryAnswer>();
    CommandAnswer channel([answer](bool resolved, const Json& value) {
      answer->resolved = resolved;
      answer->value = value;
      ++answer->answers;
    });
    CommandCall call{entry.name, std::move(args), channel};
    ::testing::internal::CaptureStdout();
    try {
      CommandContext context(sink, states, call);
      CommandOutcome outcome = entry.run(context);
      if (outcome) call.answer.resolve(outcome.value());
      else call.answer.reject(Json(outcome.error()));
    } catch (const CommandDecodeError& error) {
      call.answer.reject(Json(error.text));
    }
    answer->out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer->answers, 1) << entry.name;
    return *answer;
  }

  // Runs `entry` and expects a rejection carrying exactly `text`.
  void expect_rejected(const CommandEntry& entry, Json args, const std::string& text) {
    EntryAnswer answer = run(entry, std::move(args));
    EXPECT_FALSE(answer.resolved) << entry.name << " " << answer.value.dump();
    EXPECT_EQ(answer.value, Json(text)) << entry.name;
  }

  std::filesystem::path root() const { return home.data_root(); }

  TempHome home;
  RecordingSink sink;
  StateRegistry states;
  std::shared_ptr<NotesState> notes;
};

// Whether anything at all is at `path` (a dangling link counts as nothing).
inline bool on_disk(const std::filesystem::path& path) { return std::filesystem::exists(path); }

}  // namespace nalvo::testing
