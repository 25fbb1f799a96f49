// The answer of send and reply from a delivery's outcome: targets by label, and the refusal.
#include "bridge/delivery_reply.hpp"

#include <gtest/gtest.h>

namespace nalvo::bridge {
namespace {

TEST(DeliveryReply, NamesTargetsByLabelOrId) {
  // The report's fields are the sent count, the held (id, question) pairs, the shown ids and the
  // refused ids. t-3 has no label, so the reply names it by its id.
  pty::DeliveryReport report{1, {{"t-1", "Do you want to proceed?"}}, {"t-2"}, {"t-3"}};
  BridgeReply reply = delivery_reply(report, {{"t-1", "Dev"}, {"t-2", "Shell"}});
  ASSERT_TRUE(std::holds_alternative<SentReply>(reply));
  // The reply's keys come out in alphabetical order.
  EXPECT_EQ(write_reply(reply),
            R"({"held":[{"label":"Dev","question":"Do you want to proceed?"}],"ok":true,"refused":["t-3"],"sent":1,"shown":["Shell"]})");
}

TEST(DeliveryReply, RefusedEverywhereIsAnError) {
  // Nothing sent and every target refused turns into an error that names each target by its label.
  pty::DeliveryReport report{0, {}, {}, {"t-1", "t-2"}};
  BridgeReply reply = delivery_reply(report, {{"t-1", "Dev"}, {"t-2", "Rev"}});
  ASSERT_TRUE(std::holds_alternative<ErrorReply>(reply));
  EXPECT_EQ(std::get<ErrorReply>(reply).error,
            "mensagem recusada: \"Dev\", \"Rev\" já têm 16 mensagens (ou 256 KiB) aguardando uma decisão do usuário; "
            "tente de novo depois que ele responder");
}

TEST(DeliveryReply, NothingToAnyTerminalIsStillSent) {
  // An empty report with no labels is still a success, and only "sent" appears in it.
  EXPECT_EQ(write_reply(delivery_reply(pty::DeliveryReport{}, {})), R"({"ok":true,"sent":0})");
}

}  // namespace
}  // namespace nalvo::bridge
