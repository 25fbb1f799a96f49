// What the overlay's address field loads for the text a person typed into it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nalvo::url {

// The text trimmed of white space; "http://" in front unless it starts with http, https, file, about,
// data or ftp and ":" (in any case); then parsed as an absolute URL. Nothing when the text is blank
// or names no URL, so the page stays where it is.
std::optional<std::string> typed_address(std::string_view text);

}  // namespace nalvo::url
