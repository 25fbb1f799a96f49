// Every reading command over a pipe or a link to an endless device answers its unreadable answer
// at once: one such file must not freeze the store's thread or fill its memory.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr int answer_timeout_ms = 5000;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;  // the sanitizers reserve far more address space than any limit
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||
                           __has_feature(memory_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// A read that never ends would otherwise take the machine's memory before the time-out.
void bound_memory_of_this_process() {
  if (sanitized) return;
  const rlimit limit{1ul << 30, 1ul << 30};
  setrlimit(RLIMIT_AS, &limit);
}

class UnreadableReads : public StoreTest {
 protected:
  // Runs the entry in a child process and answers "resolved <json>" or "rejected <json>"; null
  // when the child gave no answer within the time-out (it is killed then) or died first.
  std::optional<std::string> answer_in_child(const CommandEntry& entry, const Json& args) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      bound_memory_of_this_process();
      EntryAnswer answer = run(entry, args);
      const std::string text = (answer.resolved ? "resolved " : "rejected ") + answer.value.dump();
      (void)!write(channel[1], text.data(), text.size());
      _exit(0);
    }
    close(channel[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_timeout_ms);
    bool ended = false;
    while (!ended) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{channel[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t count = read(channel[0], buffer, sizeof buffer);
      if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
      else ended = true;
    }
    close(channel[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
  }
};

struct ReadCase {
  const char* command;
  const CommandEntry& entry;
  Json args;
  const char* file;  // below the home folder
  std::string answer;
};

TEST_F(UnreadableReads, PipesAndEndlessDevicesGiveEachCommandsUnreadableAnswer) {
  const Json note_ids = {{"workspaceId", "ws-1"}, {"nodeId", "n-1"}};
  const ReadCase cases[] = {
      {"read_note", read_note_entry, note_ids, ".nalvo/notes/ws-1/n-1.md",
       R"(rejected "ler nota n-1: not a regular file")"},
      {"read_html", read_html_entry, note_ids, ".nalvo/html/ws-1/n-1.html",
       R"(rejected "ler html n-1: not a regular file")"},
      {"read_diagram", read_diagram_entry, note_ids, ".nalvo/diagrams/ws-1/n-1.diagram.json",
       R"(rejected "ler diagrama n-1: not a regular file")"},
      {"read_memory", read_memory_entry, note_ids, ".nalvo/memory/ws-1/n-1/MEMORY.md",
       R"(resolved {"memory":"","project":"","feedback":"","user":""})"},
      {"list_workspaces", list_workspaces_entry, Json::object(), ".nalvo/workspaces/index.json",
       R"(rejected "Falha ao ler index.json: not a regular file")"},
      {"read_workspace", read_workspace_entry, {{"id", "ws-1"}}, ".nalvo/workspaces/ws-1.json",
       R"(rejected "Falha ao ler workspace ws-1: not a regular file")"},
      {"read_legacy_workspace", read_legacy_workspace_entry, Json::object(), ".nalvo/workspace.json",
       R"(rejected "Falha ao ler workspace.json legado: not a regular file")"},
      {"read_profiles", read_profiles_entry, Json::object(), ".nalvo/profiles.json",
       R"(rejected "Falha ao ler profiles.json: not a regular file")"},
      {"list_agent_names", list_agent_names_entry, Json::object(), ".claude/agents/spy.md", R"(resolved ["spy"])"},
  };
  const struct {
    const char* name;
    void (*make)(const fs::path&);
  } kinds[] = {
      {"pipe", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
  };
  for (const auto& kind : kinds) {
    for (const ReadCase& c : cases) {
      const fs::path file = home.path() / c.file;
      fs::create_directories(file.parent_path());
      kind.make(file);
      EXPECT_EQ(answer_in_child(c.entry, c.args), std::optional<std::string>(c.answer))
          << c.command << " over a " << kind.name;
      fs::remove(file);
    }
  }
}

}  // namespace
}  // namespace nalvo::testing
