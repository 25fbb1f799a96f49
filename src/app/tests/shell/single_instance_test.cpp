// The single instance across processes: one runner among simultaneous launches, in a private folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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

// A started probe: its process and the reading ends of its standard output and error.
struct Probe {
  pid_t pid = -1;
  int out = -1, err = -1;
};

// Starts a probe with `gate` as its standard input (it claims once that reaches its end); a
// running probe waits for `hand_overs` later launches.
Probe start_probe(const Environment& changes, int gate, int hand_overs) {
  std::vector<std::string> environment = environment_with(changes);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = NALVO_SINGLE_INSTANCE_PROBE, expected = std::to_string(hand_overs);
  char* argv[] = {program.data(), expected.data(), nullptr};
  int out[2], err[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, gate, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  Probe probe;
  EXPECT_EQ(posix_spawn(&probe.pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  probe.out = out[0];
  probe.err = err[0];
  return probe;
}

// Waits for the probe to end; `out_so_far` is what was already read of its standard output.
Outcome finish(const Probe& probe, std::string out_so_far = "") {
  Outcome outcome;
  outcome.out = out_so_far + read_all(probe.out);
  outcome.err = read_all(probe.err);
  int status = 0;
  waitpid(probe.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// Starts `count` probes that all wait at one gate, opens it so they claim at the same moment,
// and answers how each ended.
std::vector<Outcome> launch_together(int count, const Environment& changes, int hand_overs = 0) {
  int gate[2];
  EXPECT_EQ(pipe2(gate, O_CLOEXEC), 0);
  std::vector<Probe> probes;
  for (int i = 0; i < count; ++i) probes.push_back(start_probe(changes, gate[0], hand_overs));
  close(gate[0]);
  close(gate[1]);  // every probe reads end of input now, and claims
  std::vector<Outcome> outcomes;
  for (const Probe& probe : probes) outcomes.push_back(finish(probe));
  return outcomes;
}

// Starts one probe that claims at once; answers it with its first line of output.
Probe start_alone(const Environment& changes, int hand_overs, std::string& first_line) {
  int gate[2];
  EXPECT_EQ(pipe2(gate, O_CLOEXEC), 0);
  Probe probe = start_probe(changes, gate[0], hand_overs);
  close(gate[0]);
  close(gate[1]);
  char byte;
  while (read(probe.out, &byte, 1) == 1) {
    first_line += byte;
    if (byte == '\n') break;
  }
  return probe;
}

// Checks that exactly one of `outcomes` ran and took every other one's hand-over.
void expect_one_runner(const std::vector<Outcome>& outcomes, const std::string& what) {
  std::string running = "running\n";
  for (std::size_t i = 1; i < outcomes.size(); ++i) running += "hand-over\n";
  int runners = 0;
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.err;
    if (outcome.out.rfind("running\n", 0) == 0) {
      ++runners;
      EXPECT_EQ(outcome.out, running) << what;
    } else {
      EXPECT_EQ(outcome.out, "handed over\n") << what;
    }
  }
  EXPECT_EQ(runners, 1) << what;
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
    expect_one_runner(launch_together(launches, environment, launches - 1), "round " + std::to_string(round));
    if (HasFailure()) return;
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
  for (const Case& each : cases) {
    std::vector<Outcome> outcomes = launch_together(1, each.environment);
    EXPECT_EQ(outcomes[0].status, 1) << each.what;
    EXPECT_EQ(outcomes[0].out, "") << each.what;
    EXPECT_NE(outcomes[0].err.find(each.error), std::string::npos) << each.what << ": " << outcomes[0].err;
  }
}

// A runtime folder this user cannot keep to itself gives way to the temporary folder's, which the
// launch says on standard error and then runs in.
TEST_F(SingleInstanceTest, PassesOverAnUnusableRuntimeFolderForTheTemporaryOne) {
  const std::string file = (root_ / "a-file").string();
  std::fclose(std::fopen(file.c_str(), "w"));
  struct Case {
    const char* what;
    std::string runtime;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"open to others", folder("open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec),
       " is open to other users (mode 0755)"},
      {"a file", file, " is not a folder"},
      {"missing", (root_ / "missing").string(), ": No such file or directory"},
  };
  if (geteuid() == 0) {
    const std::string foreign = folder("foreign");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    cases.push_back({"of another user", foreign, " belongs to another user"});
  }
  for (const Case& each : cases) {
    const std::string temporary = folder(std::string("tmp-") + each.what);
    const std::string expected = temporary + "/nalvo-" + std::to_string(geteuid());
    const std::string notice = "[shell] XDG_RUNTIME_DIR inutilizável (" + each.runtime + each.reason +
                               "); instância única em " + expected + "\n";
    std::vector<Outcome> outcomes = launch_together(1, {{"XDG_RUNTIME_DIR", each.runtime}, {"TMPDIR", temporary}});
    EXPECT_EQ(outcomes[0].status, 0) << each.what << ": " << outcomes[0].err;
    EXPECT_EQ(outcomes[0].out, "running\n") << each.what;
    EXPECT_EQ(outcomes[0].err, notice) << each.what;
    EXPECT_TRUE(fs::exists(fs::path(expected) / "com.orvendel.nalvo.lock")) << each.what;
  }
}

// Another user who made the temporary folder's name first, in any form, does not keep the program
// from starting: every launch goes to the home data folder instead and says so, and they still
// find each other there.
TEST_F(SingleInstanceTest, AnotherUsersNameInTheTemporaryFolderSendsEveryLaunchHome) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
  constexpr uid_t other_user = 65534;
  const std::string name = "nalvo-" + std::to_string(geteuid());
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
      {"a file", [](const fs::path& path) { std::fclose(std::fopen(path.c_str(), "w")); }},
      {"a link", [&](const fs::path& path) { fs::create_directory_symlink(folder("elsewhere"), path); }},
  };
  for (const Case& each : cases) {
    const std::string temporary = folder(std::string("tmp-") + each.what), home = folder(std::string("home-") + each.what);
    const fs::path taken = fs::path(temporary) / name;
    each.make(taken);
    ASSERT_EQ(lchown(taken.c_str(), other_user, other_user), 0) << each.what;
    const Environment environment{{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", temporary}, {"HOME", home},
                                  {"USERPROFILE", std::nullopt}};
    std::vector<Outcome> outcomes = launch_together(2, environment, 1);
    expect_one_runner(outcomes, each.what);
    const fs::path instance = fs::path(home) / ".nalvo" / "instance";
    const std::string notice =
        "[shell] " + taken.string() + " pertence a outro usuário; instância única em " + instance.string() + "\n";
    for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.err, notice) << each.what;
    struct stat info {};
    ASSERT_EQ(lstat(instance.c_str(), &info), 0) << each.what;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << each.what;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << each.what;
    EXPECT_TRUE(fs::exists(instance / "com.orvendel.nalvo.lock")) << each.what;
  }
}

// A client that sends without end, or starts a line and never finishes it, is dropped; the
// running program still takes the next launch.
TEST_F(SingleInstanceTest, DropsAClientThatSendsEndlesslyOrNeverFinishes) {
  const std::string runtime = folder("runtime");
  std::string first_line;
  Probe holder = start_alone({{"XDG_RUNTIME_DIR", runtime}}, 1, first_line);
  ASSERT_EQ(first_line, "running\n");

  const auto connected = [&] {
    int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (runtime + "/com.orvendel.nalvo.socket").c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    const timeval bound{10, 0};  // far beyond the holder's own bound; reached only when it never drops
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    return client;
  };
  const int endless = connected();
  const int unfinished = connected();
  ASSERT_EQ(send(unfinished, "{\"args\":[", 9, MSG_NOSIGNAL), 9);

  constexpr std::size_t most_sent = std::size_t{64} << 20;
  const std::string chunk(std::size_t{64} << 10, 'a');
  std::size_t sent = 0;
  int send_error = 0;
  while (sent < most_sent) {
    const ssize_t count = send(endless, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (count < 0) {
      send_error = errno;
      break;
    }
    sent += static_cast<std::size_t>(count);
  }
  EXPECT_TRUE(send_error == EPIPE || send_error == ECONNRESET)
      << "sent " << sent << " bytes, then: " << std::strerror(send_error);
  char byte;
  EXPECT_EQ(recv(unfinished, &byte, 1, 0), 0) << "the unfinished client was not dropped: " << std::strerror(errno);
  close(endless);
  close(unfinished);

  std::vector<Outcome> later = launch_together(1, {{"XDG_RUNTIME_DIR", runtime}});
  EXPECT_EQ(later[0].out, "handed over\n") << later[0].err;
  Outcome held = finish(holder, first_line);
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(held.out, "running\nhand-over\n");
}

}  // namespace
}  // namespace nalvo::app
