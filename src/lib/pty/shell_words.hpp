// Texts written as words of the shells' own syntax, for the start-up they are given.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::pty {

// One word of POSIX shell syntax (csh reads it the same) that means exactly `text`.
std::string shell_quote(std::string_view text);

// One fish word that means exactly `text`: inside fish's single quotes only \ and ' are special.
std::string fish_quote(std::string_view text);

// Each entry of the PATH text `path` as a word made by `quote`, each after a space.
std::string path_words(std::string_view path, std::string (*quote)(std::string_view));

}  // namespace nalvo::pty
