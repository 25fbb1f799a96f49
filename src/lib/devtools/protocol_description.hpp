// The browser's protocol description, as /json/protocol serves it: built in from the protocol
// package made for the browser's revision.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace nalvo::devtools {

struct PackedProtocol {
  const unsigned char* bytes;  // brotli stream
  std::size_t size;
  std::size_t unpacked_size;
};

// The compressed description (generated at build time).
PackedProtocol packed_protocol();

// The description's JSON text, or nothing when its stream is damaged.
std::optional<std::string> protocol_description();

}  // namespace nalvo::devtools
