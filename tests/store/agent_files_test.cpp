// Agent definitions and persona files through their entries: name lines, sorting, path checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/store_fixture.hpp"

namespace nalvo::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// The paths follow the two places the agent entries look: the user's agents folder below the
// temporary home, and a project's own .claude/agents folder.
class AgentFiles : public StoreTest {
 protected:
  fs::path home_agents() const { return home.path() / ".claude" / "agents"; }
  fs::path project() const { return home.path() / "project"; }
  fs::path project_agents() const { return project() / ".claude" / "agents"; }

  // Runs the listing entry with `args` and returns its value; the default empty object carries no
  // cwd, so only the home folder is listed.
  Json names(Json args = Json::object()) {
    EntryAnswer answer = run(list_agent_names_entry, std::move(args));
    EXPECT_TRUE(answer.resolved);
    return answer.value;
  }
};

std::string lines_then(int blank_lines, const std::string& last) {
  std::string text;
  for (int i = 0; i < blank_lines; ++i) text += "filler\n";
  return text + last + "\n";
}

TEST_F(AgentFiles, NameLinesAndTheirFallbackToTheStem) {
  struct Case {
    const char* file;
    std::string content;
    const char* name;
  };
  const Case cases[] = {
      {"plain.md", "---\nname: reviewer\n---\n", "reviewer"},
      {"double.md", "name: \"quoted one\"\n", "quoted one"},
      {"single.md", "  name:  'single'  \r\n", "single"},
      {"mixed.md", "name: \"' both '\"\n", "both"},
      {"empty-value.md", "name:\nname: later\n", "empty-value"},
      {"capital.md", "Name: Capital\n", "capital"},
      {"line30.md", lines_then(29, "name: thirtieth"), "thirtieth"},
      {"line31.md", lines_then(30, "name: too-late"), "line31"},
      {"no-colon-space.md", "name:tight\n", "tight"},
      {"unicode-space.md", "name:\xC2\xA0spaced\xC2\xA0\n", "spaced"},
      {"bad-utf8.md", "name: x\xFF\n", "bad-utf8"},
  };
  // The folder is cleared on each pass, so the listing holds exactly this case's one file.
  for (const Case& c : cases) {
    fs::remove_all(home_agents());
    write_file(home_agents() / c.file, c.content);
    EXPECT_EQ(names(), Json::array({c.name})) << c.file;
  }
}

// Only files ending in lowercase ".md" are listed: notes.txt and upper.MD are skipped despite
// their name lines.
TEST_F(AgentFiles, ListMergesHomeAndProjectSortedWithoutRepeats) {
  write_file(home_agents() / "a.md", "name: shared\n");
  write_file(home_agents() / "b.md", "name: zeta\n");
  write_file(home_agents() / "notes.txt", "name: ignored\n");
  write_file(home_agents() / "upper.MD", "name: ignored too\n");
  write_file(project_agents() / "c.md", "name: shared\n");
  write_file(project_agents() / "d.md", "name: Alpha\n");
  // The folder named folder.md is listed by its stem because its name line cannot be read.
  fs::create_directories(project_agents() / "folder.md");  // not a readable file: its stem counts

  // The cwd is trimmed before use; "shared" appears in both folders but is listed once.
  EXPECT_EQ(names({{"cwd", "  " + project().string() + "\t"}}), Json({"Alpha", "folder", "shared", "zeta"}));
  // A null, blank or missing cwd all leave just the home folder's names.
  EXPECT_EQ(names({{"cwd", nullptr}}), Json({"shared", "zeta"}));
  EXPECT_EQ(names({{"cwd", "   "}}), Json({"shared", "zeta"}));
  EXPECT_EQ(names(), Json({"shared", "zeta"}));
}

// Even with HOME unset and a cwd that does not exist, the entry resolves with an empty list rather
// than failing.
TEST_F(AgentFiles, ListNeverFails) {
  unsetenv("HOME");
  EXPECT_EQ(names({{"cwd", "/no/such/folder"}}), Json::array());
}

// Unlike the name listing, this entry skips the folder named x.md and the .txt file, and returns
// the files sorted by file name whatever order they were written in.
TEST_F(AgentFiles, HarnessAgentsAreReadSortedFromTheProjectFolder) {
  write_file(project_agents() / "b.md", "B");
  write_file(project_agents() / "a.md", "A");
  write_file(project_agents() / "notes.txt", "not a definition");
  fs::create_directories(project_agents() / "x.md");
  // The dir argument is trimmed, and the agents folder is found below it at .claude/agents.
  EntryAnswer answer = run(read_harness_agents_entry, {{"dir", " " + project().string() + " "}});
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_EQ(answer.value.dump(), R"([{"filename":"a.md","content":"A"},{"filename":"b.md","content":"B"}])");
  EXPECT_EQ(answer.out, "[read_harness_agents] 2 agente(s) em " + project_agents().string() + "\n");
}

// A dir that is itself named agents is read directly, with or without a trailing separator.
TEST_F(AgentFiles, HarnessAgentsFromAFolderNamedAgents) {
  const fs::path agents = home.path() / "loose" / "agents";
  write_file(agents / "solo.md", "S");
  for (const std::string& dir : {agents.string(), agents.string() + "/"}) {
    EntryAnswer answer = run(read_harness_agents_entry, {{"dir", dir}});
    ASSERT_TRUE(answer.resolved) << dir << ": " << answer.value.dump();
    EXPECT_EQ(answer.value.dump(), R"([{"filename":"solo.md","content":"S"}])");
  }
  fs::remove(agents / "solo.md");
  // A folder with no definitions left resolves with an empty array, not a refusal.
  EntryAnswer empty = run(read_harness_agents_entry, {{"dir", agents.string()}});
  ASSERT_TRUE(empty.resolved);
  EXPECT_EQ(empty.value, Json::array());
}

// A folder without .claude/agents and a path that is a file get different refusals; the file
// counts as a missing folder.
TEST_F(AgentFiles, HarnessAgentsRefusals) {
  fs::create_directories(project());
  write_file(home.path() / "file.txt", "x");
  const std::string plain = project().string();
  const std::string file = (home.path() / "file.txt").string();
  // The refusal text quotes the dir as given, here without trimming to tell.
  expect_rejected(read_harness_agents_entry, {{"dir", plain}}, "Nao encontrei .claude/agents/ em " + plain);
  expect_rejected(read_harness_agents_entry, {{"dir", file}}, "Pasta nao encontrada: " + file);
  expect_rejected(read_harness_agents_entry, {{"dir", "  /no/such  "}}, "Pasta nao encontrada: /no/such");
}

// A definition that is not valid UTF-8 is skipped with a line on standard error naming the file
// and the decoder's error, and the others are still returned.
TEST_F(AgentFiles, HarnessAgentsSkipUnreadableDefinitionsWithALine) {
  write_file(project_agents() / "good.md", "G");
  write_file(project_agents() / "bad.md", "\xFF");
  ::testing::internal::CaptureStderr();
  EntryAnswer answer = run(read_harness_agents_entry, {{"dir", project().string()}});
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value.dump(), R"([{"filename":"good.md","content":"G"}])");
  EXPECT_EQ(err, "[read_harness_agents] pulando bad.md: stream did not contain valid UTF-8\n");
}

// Each relative path is reduced to plain components below root(): "." and empty components drop
// out, a backslash counts as a separator, and a leading separator does not make it absolute.
// "...md" is kept because only a component equal to ".." is refused.
TEST_F(AgentFiles, WriteAgentFileAcceptedPaths) {
  struct Case {
    const char* rel_path;
    fs::path written;
  };
  const Case cases[] = {
      {"personas/term-1.md", fs::path("personas") / "term-1.md"},
      {"codex-homes/x/AGENTS.md", fs::path("codex-homes") / "x" / "AGENTS.md"},
      {"./personas//a.md", fs::path("personas") / "a.md"},
      {"personas\\b.md", fs::path("personas") / "b.md"},
      {"/personas/abs.md", fs::path("personas") / "abs.md"},  // a leading separator stays below .nalvo
      {"personas/...md", fs::path("personas") / "...md"},
  };
  // The content differs per case, so the byte count in the output line differs as well.
  for (const Case& c : cases) {
    const std::string content = std::string("persona of ") + c.rel_path;
    EntryAnswer answer = run(write_agent_file_entry, {{"relPath", c.rel_path}, {"content", content}});
    ASSERT_TRUE(answer.resolved) << c.rel_path << ": " << answer.value.dump();
    const fs::path target = root() / c.written;
    EXPECT_EQ(read_file(target), content) << c.rel_path;
    EXPECT_EQ(answer.out, "[write_agent_file] gravado " + std::to_string(content.size()) + " bytes em " +
                              target.string() + "\n");
  }
  // The write leaves the fixture's notes with no record for the persona's path.
  EXPECT_TRUE(notes->recorded((root() / "personas" / "a.md").string()) == std::nullopt);
}

TEST_F(AgentFiles, WriteAgentFileRefusesPathsThatLeaveOrBendTheDataFolder) {
  struct Case {
    std::string rel_path;
    std::string text;
  };
  const Case cases[] = {
      {"", "rel_path invalido (tamanho): \"\""},
      {std::string(201, 'a'), "rel_path invalido (tamanho): \"" + std::string(201, 'a') + "\""},
      {"../x.md", "rel_path nao pode conter '..'"},
      {"a/../b.md", "rel_path nao pode conter '..'"},
      {"..\\..\\etc\\passwd", "rel_path nao pode conter '..'"},
      {"personas/a b.md", "rel_path com componente invalido: \"a b.md\""},
      {"C:/x.md", "rel_path com componente invalido: \"C:\""},
      {"personas/ção.md", "rel_path com componente invalido: \"ção.md\""},
      {"~/x.md", "rel_path com componente invalido: \"~\""},
      {"a/\"q\"\n", "rel_path com componente invalido: \"\\\"q\\\"\\n\""},
      {"a/\x01", "rel_path com componente invalido: \"\\u{1}\""},
  };
  for (const Case& c : cases) {
    expect_rejected(write_agent_file_entry, {{"relPath", c.rel_path}, {"content", "x"}}, c.text);
    // Length faults come before .nalvo is resolved; the others leave it empty.
    EXPECT_TRUE(!on_disk(root()) || fs::is_empty(root())) << c.rel_path;
  }
  EXPECT_FALSE(on_disk(home.path() / "x.md"));
}

// "/./\\" keeps no component at all, so the target is the data folder itself and the write fails
// there.
TEST_F(AgentFiles, WriteAgentFileOfOnlySeparatorsFailsOnWriting) {
  EntryAnswer answer = run(write_agent_file_entry, {{"relPath", "/./\\"}, {"content", "x"}});
  ASSERT_FALSE(answer.resolved);
  // The message names the data folder path, then the system's text after the colon.
  EXPECT_THAT(answer.value.get<std::string>(), StartsWith("escrever agent file " + root().string() + ": "));
  EXPECT_TRUE(fs::is_directory(root()));
  // The failed replacement leaves nothing beside the data folder.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(home.path())) beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{".nalvo"});
}

// A plain file named personas stands where the persona folder must go, so the failure comes from
// creating the folder, not from writing.
TEST_F(AgentFiles, WriteAgentFileReportsAFolderThatCannotBeCreated) {
  write_file(root() / "personas", "a file in the way");
  EntryAnswer answer = run(write_agent_file_entry, {{"relPath", "personas/a.md"}, {"content", "x"}});
  ASSERT_FALSE(answer.resolved);
  // Folder creation failures carry their own prefix, distinct from the write failure above.
  EXPECT_THAT(answer.value.get<std::string>(), StartsWith("criar dir do agent file: "));
}

}  // namespace
}  // namespace nalvo::testing
