// Delivery outcomes as reply fields.
#include "bridge/delivery_reply.hpp"

namespace nalvo::bridge {
namespace {

// Returns a reference into either `labels` or the caller's `id`, so the result must not outlive
// both.
const std::string& label_for(const std::unordered_map<std::string, std::string>& labels, const std::string& id) {
  auto found = labels.find(id);
  return found == labels.end() ? id : found->second;
}

}  // namespace

std::string refused_text(const std::vector<std::string>& labels) {
  std::string names;
  // Quotes each label and joins them with commas, so {"a","b"} gives "a", "b"; more than one label
  // switches the verb to its plural.
  for (const std::string& label : labels) names += (names.empty() ? "\"" : ", \"") + label + "\"";
  return "mensagem recusada: " + names + (labels.size() > 1 ? " já têm " : " já tem ") + std::to_string(pty::max_held_deliveries) +
         " mensagens (ou " + std::to_string(pty::max_held_bytes / 1024) +
         " KiB) aguardando uma decisão do usuário; tente de novo depois que ele responder";
}

BridgeReply delivery_reply(const pty::DeliveryReport& report, const std::unordered_map<std::string, std::string>& labels) {
  SentReply reply{report.sent};
  for (const pty::HeldDelivery& held : report.held) reply.held.push_back({label_for(labels, held.id), held.question});
  for (const std::string& id : report.shown) reply.shown.push_back(label_for(labels, id));
  for (const std::string& id : report.refused) reply.refused.push_back(label_for(labels, id));
  // Only a total refusal becomes an error: if anything was sent, held or shown, refused targets
  // stay listed in the `SentReply`. A report with nothing at all stays an empty `SentReply`.
  if (reply.sent == 0 && reply.held.empty() && reply.shown.empty() && !reply.refused.empty())
    return ErrorReply{refused_text(reply.refused)};
  return reply;
}

}  // namespace nalvo::bridge
