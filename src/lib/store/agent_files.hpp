// Agent definition files of the claude tool (.claude/agents) and persona files below .nalvo.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace nalvo::store {

// One agent definition as read from disk.
struct HarnessAgentFile {
  std::string filename;
  std::string content;
};

// Keys in order: filename, content.
void to_json(Json& json, const HarnessAgentFile& file);

// Names of the sub-agents the claude tool sees from `cwd` (home folder and project), sorted
// by byte value without repeats. Never fails: what cannot be read only shortens the list.
std::vector<std::string> list_agent_names(const std::optional<std::string>& cwd);

// Appends one name per agent definition (a "*.md" entry) in `folder`, in listing order.
void scan_agent_names(const std::filesystem::path& folder, std::vector<std::string>& names);

// Every agent definition of a project folder (or of a folder named "agents"), sorted by file name.
Result<std::vector<HarnessAgentFile>> read_harness_agents(std::string_view dir);

// Writes `content` below the home data folder at `rel_path`, whose parts are checked before
// anything is created: no "..", only ASCII letters, digits, "-", "_" and ".".
Status write_agent_file(std::string_view rel_path, std::string_view content);

}  // namespace nalvo::store
