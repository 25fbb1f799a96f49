// libFuzzer target: any bytes through the bridge's request decoder, and its error answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/protocol/bridge_reply.hpp"
#include "bridge/protocol/bridge_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  auto request = nalvo::bridge::decode_bridge_request(line);
  if (!request) (void)nalvo::bridge::reply_line(nalvo::bridge::ErrorReply{"json inválido: " + request.error()});
  return 0;
}
