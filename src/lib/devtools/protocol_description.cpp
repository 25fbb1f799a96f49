// Unpacks the built-in protocol description on demand: it is asked for rarely, and 1.6 MB held
// for the application's whole life would be spent on nothing.
#include "devtools/protocol_description.hpp"

#include <brotli/decode.h>

namespace nalvo::devtools {

std::optional<std::string> protocol_description() {
  PackedProtocol packed = packed_protocol();
  std::string text(packed.unpacked_size, '\0');
  std::size_t size = text.size();
  if (BrotliDecoderDecompress(packed.size, packed.bytes, &size, reinterpret_cast<uint8_t*>(text.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != text.size())
    return std::nullopt;
  return text;
}

}  // namespace nalvo::devtools
