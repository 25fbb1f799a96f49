// The single instance across processes: one runner among simultaneous launches, in a private folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace nalvo::app {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The probes' environment: this one's, with each named variable set, or removed when nullopt.
using Environment = std::map<std::string, std::optional<std::string>>;

std::vector<std::string> environment_with(const Environment& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (changes.count(text.substr(0, text.find('='))) == 0) result.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

std::string read_all(int descriptor) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = read(descriptor, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
  close(descriptor);
  return text;
}

// Starts `count` probes that all wait at one gate, opens it so they claim at the same moment,
// and answers how each ended. A running probe waits for `hand_overs` later launches.
std::vector<Outcome> launch_together(int count, const Environment& changes, int hand_overs = 0) {
  std::vector<std::string> environment = environment_with(changes);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = NALVO_SINGLE_INSTANCE_PROBE, expected = std::to_string(hand_overs);
  char* argv[] = {program.data(), expected.data(), nullptr};

  int gate[2];
  EXPECT_EQ(pipe2(gate, O_CLOEXEC), 0);
  struct Running {
    pid_t pid;
    int out, err;
  };
  std::vector<Running> running;
  for (int i = 0; i < count; ++i) {
    int out[2], err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    running.push_back({pid, out[0], err[0]});
  }
  close(gate[0]);
  close(gate[1]);  // every probe reads end of input now, and claims

  std::vector<Outcome> outcomes;
  for (const Running& probe : running) {
    Outcome outcome;
    outcome.out = read_all(probe.out);
    outcome.err = read_all(probe.err);
    int status = 0;
    waitpid(probe.pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("nalvo-single-instance-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::permissions(root_, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  // A folder under the test's root with the given mode.
  std::string folder(const std::string& name, fs::perms mode = fs::perms::owner_all) {
    fs::path path = root_ / name;
    fs::create_directories(path);
    fs::permissions(path, mode);
    return path.string();
  }

  fs::path root_;
};

TEST_F(SingleInstanceTest, OneOfSimultaneousLaunchesRunsAndTheOthersHandOverToIt) {
  const Environment environment{{"XDG_RUNTIME_DIR", folder("runtime")}};
  constexpr int launches = 4;
  for (int round = 0; round < 25; ++round) {
    std::vector<Outcome> outcomes = launch_together(launches, environment, launches - 1);
    int runners = 0;
    for (const Outcome& outcome : outcomes) {
      EXPECT_EQ(outcome.status, 0) << "round " << round << ": " << outcome.err;
      if (outcome.out.rfind("running\n", 0) == 0) {
        ++runners;
        EXPECT_EQ(outcome.out, "running\nhand-over\nhand-over\nhand-over\n") << "round " << round;
      } else {
        EXPECT_EQ(outcome.out, "handed over\n") << "round " << round;
      }
    }
    ASSERT_EQ(runners, 1) << "round " << round;
  }
}

TEST_F(SingleInstanceTest, MakesItsOwnFolderOnlyForTheUser) {
  const Environment environment{{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", root_.string()}};
  std::vector<Outcome> outcomes = launch_together(1, environment);
  ASSERT_EQ(outcomes[0].status, 0) << outcomes[0].err;
  EXPECT_EQ(outcomes[0].out, "running\n");
  fs::path made = root_ / ("nalvo-" + std::to_string(geteuid()));
  struct stat info {};
  ASSERT_EQ(lstat(made.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::exists(made / "com.orvendel.nalvo.lock"));
}

// A socket left behind by a program that was killed does not keep the next one from running.
TEST_F(SingleInstanceTest, TakesTheNameOverFromAProgramThatDied) {
  std::string runtime = folder("runtime");
  std::string socket_path = runtime + "/com.orvendel.nalvo.socket";
  int left_over = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(left_over, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(left_over);

  std::vector<Outcome> outcomes = launch_together(1, {{"XDG_RUNTIME_DIR", runtime}});
  EXPECT_EQ(outcomes[0].status, 0) << outcomes[0].err;
  EXPECT_EQ(outcomes[0].out, "running\n");
}

TEST_F(SingleInstanceTest, RefusesToRunWhereItCannotBeTheOnlyOne) {
  const std::string uid = std::to_string(geteuid());
  const std::string open_runtime = folder("open", fs::perms::all);
  const std::string file = (root_ / "a-file").string();
  FILE* created = std::fopen(file.c_str(), "w");
  std::fclose(created);
  std::string deep = root_.string();
  while (deep.size() < 120) deep += "/very-long-folder-name";
  fs::create_directories(deep);
  fs::permissions(deep, fs::perms::owner_all);
  const std::string loose_temporary = folder("loose");
  folder("loose/nalvo-" + uid, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const std::string linked_temporary = folder("linked");
  fs::create_directory_symlink(folder("elsewhere"), linked_temporary + "/nalvo-" + uid);

  struct Case {
    const char* what;
    Environment environment;
    std::string error;
  };
  std::vector<Case> cases = {
      {"runtime folder open to all",
       {{"XDG_RUNTIME_DIR", open_runtime}},
       open_runtime + " is open to other users (mode 0777)"},
      {"runtime folder is a file", {{"XDG_RUNTIME_DIR", file}}, file + " is not a folder"},
      {"runtime folder missing",
       {{"XDG_RUNTIME_DIR", root_.string() + "/missing"}},
       root_.string() + "/missing: No such file or directory"},
      {"socket path too long",
       {{"XDG_RUNTIME_DIR", deep}},
       "cannot listen on " + deep + "/com.orvendel.nalvo.socket: "},
      {"temporary folder readable by others",
       {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", loose_temporary}},
       loose_temporary + "/nalvo-" + uid + " is open to other users (mode 0744)"},
      {"temporary folder is a link",
       {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", linked_temporary}},
       linked_temporary + "/nalvo-" + uid + " is not a folder"},
  };
  if (geteuid() == 0) {
    const std::string foreign = folder("foreign");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    cases.push_back(
        {"runtime folder of another user", {{"XDG_RUNTIME_DIR", foreign}}, foreign + " belongs to another user"});
  }
  for (const Case& each : cases) {
    std::vector<Outcome> outcomes = launch_together(1, each.environment);
    EXPECT_EQ(outcomes[0].status, 1) << each.what;
    EXPECT_EQ(outcomes[0].out, "") << each.what;
    EXPECT_NE(outcomes[0].err.find(each.error), std::string::npos) << each.what << ": " << outcomes[0].err;
  }
}

}  // namespace
}  // namespace nalvo::app
