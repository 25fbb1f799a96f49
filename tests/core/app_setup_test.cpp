// The setup hook: its steps in order, their log lines, what it registers, and how it goes on after failures.
#include "core/app_setup.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "common/bridge_state.hpp"
#include "pty/pty_state.hpp"
#include "platform/process_identity.hpp"
#include "store/notes_state.hpp"
#include "support/ended_process.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_home.hpp"

namespace nalvo {
namespace {

namespace fs = std::filesystem;

// Keeps what one app_setup call returned together with everything it printed, so a test can
// compare the exact log text on both streams against the services and ports it got back.
struct SetupRun {
  AppServices services;
  std::string out;
  std::string err;
};

class AppSetup : public ::testing::Test {
 protected:
  // Each test starts with a registry that already holds PtyState, GraphState and NotesState but no
  // BridgeState, so whatever app_setup adds shows up afterwards.
  AppSetup() { register_shared_state(states, graph); }

  // Capture starts before app_setup so every line it logs lands in the run; both captures are read
  // back before returning, leaving nothing captured for the next call.
  SetupRun run_setup(const std::string& token) {
    SetupRun result;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    result.services = app_setup(sink, states, token, graph);
    result.err = ::testing::internal::GetCapturedStderr();
    result.out = ::testing::internal::GetCapturedStdout();
    return result;
  }

  // The bridge's port is chosen at run time, so the expected IPC line is built from the port the
  // started bridge reports instead of being written into the test text.
  static std::string ipc_line(const AppServices& services) {
    return "[bridge] servidor IPC em 127.0.0.1:" + std::to_string(services.bridge->port()) + "\n";
  }

  testing::TempHome home;
  testing::RecordingSink sink;
  StateRegistry states;
  // The same pointer is given to register_shared_state and to app_setup; the first test checks
  // that the registry holds this very object.
  std::shared_ptr<bridge::GraphState> graph = std::make_shared<bridge::GraphState>();
};

TEST_F(AppSetup, RegistersTheSharedStateWithTheSameGraph) {
  EXPECT_NE(states.get<pty::PtyState>(), nullptr);
  EXPECT_EQ(states.get<bridge::GraphState>(), graph);
  EXPECT_NE(states.get<NotesState>(), nullptr);
  EXPECT_EQ(states.get<BridgeState>(), nullptr);  // the setup hook registers it
}

TEST_F(AppSetup, RunsEveryStepInOrderWithAHomeFolder) {
  SetupRun run = run_setup("12345");
  ASSERT_NE(run.services.bridge, nullptr);
  EXPECT_NE(run.services.bridge->port(), 0);
  // Four watchers, one for each folder the expected output lists: notes, memory, diagrams and
  // html, in that order.
  EXPECT_EQ(run.services.watchers.size(), 4u);
  const fs::path root = home.data_root();
  // The order matters: skill install, then the CLI copy, then the IPC line, then the four
  // watchers; any reordering of the steps fails this comparison.
  EXPECT_EQ(run.out, "[skill] instalada em " + (home.path() / ".claude/skills/nalvo/SKILL.md").string() + "\n" +
                         "[bridge] CLI copiado pra " + (root / "bin" / "nalvo").string() + "\n" +
                         ipc_line(run.services) +
                         "[file-watcher] observando " + (root / "notes").string() + "\n" +
                         "[file-watcher] observando " + (root / "memory").string() + "\n" +
                         "[file-watcher] observando " + (root / "diagrams").string() + "\n" +
                         "[file-watcher] observando " + (root / "html").string() + "\n");
  EXPECT_EQ(run.err, "");

  auto bridge_state = states.get<BridgeState>();
  ASSERT_NE(bridge_state, nullptr);
  EXPECT_EQ(bridge_state->token, "12345");
  // cli_dir is the bin folder, the parent of the copied nalvo binary named in the log above.
  EXPECT_EQ(bridge_state->cli_dir, std::optional<fs::path>(root / "bin"));
  EXPECT_EQ(bridge_state->port, run.services.bridge->port());
}

TEST_F(AppSetup, FirstRemovesTheTemporaryFilesOfWritersThatEnded) {
  const fs::path folder = home.data_root() / "workspaces";
  // One temporary file carries an ended process id and the other this process's own pid and start
  // time, so only the first counts as left behind by a writer that ended.
  const fs::path ended = folder / (".ws-1.json." + std::to_string(testing::ended_process_id()) + "-3-0.tmp");
  const fs::path running = folder / (".ws-2.json." + std::to_string(getpid()) + "-" +
                                     std::to_string(*platform::own_start_time()) + "-0.tmp");
  testing::write_file(ended, "half a workspace");
  testing::write_file(running, "being written");
  SetupRun run = run_setup("1");
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running));
  // rfind with position 0 is a prefix check: the removal line must come first, before the skill
  // line, so the cleanup runs ahead of every other step.
  EXPECT_EQ(run.out.rfind("[store] temporário abandonado removido: " + ended.string() + "\n[skill] instalada em ", 0), 0u)
      << run.out;
}

TEST_F(AppSetup, WithoutAHomeFolderLogsEachSkippedStepAndStillStartsTheBridge) {
  // With HOME gone, each of the three home-dependent steps logs one line to stderr and is skipped,
  // yet the bridge still starts and its IPC line is all that stdout gets.
  unsetenv("HOME");
  SetupRun run = run_setup("678");
  EXPECT_EQ(run.err,
            "[skill] falha ao instalar skill: USERPROFILE/HOME não encontrado\n"
            "[bridge] CLI indisponível: Variável de ambiente USERPROFILE/HOME não encontrada\n"
            "[file-watcher] sem diretorio base; watchers desativados\n");
  ASSERT_NE(run.services.bridge, nullptr);
  EXPECT_EQ(run.out, ipc_line(run.services));
  EXPECT_TRUE(run.services.watchers.empty());

  auto bridge_state = states.get<BridgeState>();
  ASSERT_NE(bridge_state, nullptr);
  EXPECT_EQ(bridge_state->token, "678");
  // The CLI copy failed, so no folder is recorded rather than a path that holds no binary.
  EXPECT_EQ(bridge_state->cli_dir, std::nullopt);
  EXPECT_EQ(bridge_state->port, run.services.bridge->port());
}

}  // namespace
}  // namespace nalvo
