// UTF-8 text written whole to a stream; terminals here take UTF-8 as it is.
#include "cli_output.hpp"

#include <cstdio>

namespace nalvo::cli {
namespace {

void write_text(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void write_output(std::string_view text) { write_text(stdout, text); }
void write_error(std::string_view text) { write_text(stderr, text); }

}  // namespace nalvo::cli
