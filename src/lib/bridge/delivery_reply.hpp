// The answer of send and reply from what their delivery did, with targets named by their labels.
#pragma once

#include <string>
#include <unordered_map>

#include "bridge/protocol/bridge_reply.hpp"
#include "pty/deliver.hpp"

namespace nalvo::bridge {

// The refusal when every addressed terminal refused the message: each has too much waiting already.
std::string refused_text(const std::vector<std::string>& labels);

// `SentReply` naming held, shown and refused targets by `labels` (their ids where missing); an
// error reply when the message went nowhere because every terminal that has it refused it.
BridgeReply delivery_reply(const pty::DeliveryReport& report, const std::unordered_map<std::string, std::string>& labels);

}  // namespace nalvo::bridge
