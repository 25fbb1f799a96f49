// The ids of the nodes the bridge creates: kind, base-36 milliseconds, a four-character suffix.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace nalvo::bridge {

using u128 = unsigned __int128;

// Lower-case base 36, most significant digit first, "0" for zero.
std::string to_base36(u128 value);

// The id for a node of `kind` made at `now` by process `pid` (a clock before the epoch counts as 0).
std::string node_id_at(std::string_view kind, std::chrono::system_clock::time_point now, std::uint32_t pid);

// A new id for a node of `kind`, from the clock and this process's id.
std::string new_node_id(std::string_view kind);

inline std::string new_note_id() { return new_node_id("note"); }
inline std::string new_html_id() { return new_node_id("html"); }
inline std::string new_diagram_id() { return new_node_id("diagram"); }
inline std::string new_browser_id() { return new_node_id("browser"); }

}  // namespace nalvo::bridge
