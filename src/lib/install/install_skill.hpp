// Writing the agent skill file that teaches agents the `nalvo` command.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace nalvo::install {

// The whole text of SKILL.md.
std::string_view skill_markdown();

// Writes ~/.claude/skills/nalvo/SKILL.md, replacing what is there, and logs where.
Status install_skill();

}  // namespace nalvo::install
