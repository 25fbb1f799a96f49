// Shared set-up of the terminal tests: a throw-away home, a plain shell, a fake companion folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/bridge_state.hpp"
#include "pty/ensure_pty.hpp"
#include "pty/pty_state.hpp"
#include "support/recording_sink.hpp"
#include "support/stop_terminals.hpp"
#include "support/temp_home.hpp"

namespace nalvo::pty::testing {

using namespace std::chrono_literals;

class PtyTest : public ::testing::Test {
 protected:
  PtyTest() {
    setenv("SHELL", "/bin/sh", 1);
    bridge.token = "123456789012345678901234567890";
    bridge.port = 4567;
    bridge.cli_dir = home.path() / "cli-bin";
    write_script(*bridge.cli_dir / "claude", "printf 'ARGS[%s] T=%s\\n' \"$*\" \"$(date +%s%N)\"\n");
    write_script(*bridge.cli_dir / "claudex", "printf 'X[%s]\\n' \"$*\"\n");
  }

  ~PtyTest() override { nalvo::testing::stop_terminals(state); }

  static void write_script(const std::filesystem::path& path, const std::string& body) {
    nalvo::testing::write_file(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  Result<EnsurePtyResult> start(const std::string& id, std::optional<std::string> command = std::nullopt,
                                std::optional<std::string> workspace = std::nullopt,
                                std::optional<std::string> session_id = std::nullopt,
                                std::optional<std::string> cwd = std::nullopt) {
    return ensure_pty(sink, state, bridge, EnsurePtyRequest{id, workspace, cwd, command, session_id});
  }

  // Everything the terminal `id` printed so far, in event order.
  std::string output_of(const std::string& id) const { return joined_output(sink.events(), id); }

  static std::string joined_output(const std::vector<nalvo::testing::RecordedEvent>& events, const std::string& id) {
    std::string text;
    for (const auto& event : events)
      if (event.name == "pty-output" && event.payload["id"] == id) text += event.payload["data"].get<std::string>();
    return text;
  }

  // Waits until the terminal's output holds `needle`; the output seen is kept for the message.
  ::testing::AssertionResult wait_output(const std::string& id, const std::string& needle,
                                         std::chrono::milliseconds timeout = 15s) const {
    bool seen = sink.wait_for(
        [&](const auto& events) { return joined_output(events, id).find(needle) != std::string::npos; }, timeout);
    if (seen) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no '" << needle << "' in output of " << id << ": " << output_of(id);
  }

  // Polls `done` until it holds or the timeout passes.
  template <class Done>
  static bool poll_until(Done done, std::chrono::milliseconds timeout = 15s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // A terminal whose program reads nothing until the file `gate` exists, then takes all it is given.
  ::testing::AssertionResult start_gated(const std::string& id, const std::filesystem::path& gate) {
    return start_ready(id, "while [ ! -e '" + gate.string() + "' ]; do sleep 0.05; done; exec cat > /dev/null");
  }

  // A terminal that gives back every byte typed into it, as it comes.
  ::testing::AssertionResult start_echo(const std::string& id) { return start_ready(id, "exec cat"); }

  // The screen the back end keeps of `id`'s session, or null.
  std::shared_ptr<TerminalScreen> screen_of(const std::string& id) {
    auto lock = state.lock();
    auto found = state.sessions.find(id);
    return found == state.sessions.end() ? nullptr : found->second.screen;
  }

  bool has_session(const std::string& id) {
    auto lock = state.lock();
    return state.sessions.count(id) == 1;
  }

  // Starts `program` on a raw terminal once it says it is there. It runs in a shell of its own in the
  // foreground, so by the time it speaks the terminal's shell is no longer at its prompt.
  ::testing::AssertionResult start_ready(const std::string& id, const std::string& program) {
    std::string script = "stty raw -echo; printf 'ready-%s\\n' up; " + program;
    std::string quoted;
    for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    auto started = start(id, "sh -c '" + quoted + "'");
    if (!started) return ::testing::AssertionFailure() << started.error();
    return wait_output(id, "ready-up");
  }

  nalvo::testing::TempHome home;
  nalvo::testing::RecordingSink sink;  // outlives the sessions: see the destructor
  BridgeState bridge;
  PtyState state;
};

}  // namespace nalvo::pty::testing
