// The output pump: ring before event, lossy text per chunk, intact bytes in the ring.
#include "pty/output_pump.hpp"

#include <gtest/gtest.h>

#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using OutputPumpTest = PtyTest;

TEST(OutputPumpPayload, KeysInOrder) {
  EXPECT_EQ(serialize_pty_output_event("t-1", "a\"b").dump(), R"({"id":"t-1","data":"a\"b"})");
}

TEST_F(OutputPumpTest, CharacterSplitAcrossReadsIsReplacedInEventsButIntactInTheRing) {
  ASSERT_TRUE(start("t-split", "printf '<\\342\\202'; sleep 1; printf '\\254>\\n'"));
  ASSERT_TRUE(wait_output("t-split", ">\r\n"));
  const std::string euro = "\xE2\x82\xAC";
  const std::string replaced = "<\xEF\xBF\xBD\xEF\xBF\xBD>\r\n";
  EXPECT_NE(output_of("t-split").find(replaced), std::string::npos) << output_of("t-split");
  for (const auto& event : sink.events_named("pty-output"))
    EXPECT_EQ(event.payload["data"].get<std::string>().find(euro), std::string::npos);
  auto lock = state.lock();
  auto& ring = *state.sessions.at("t-split").scrollback;
  EXPECT_NE(ring.bytes().find("<" + euro + ">\r\n"), std::string::npos);
  EXPECT_NE(ring.read_text().find("<" + euro + ">"), std::string::npos);
}

TEST_F(OutputPumpTest, EveryEventIsAlreadyInTheRing) {
  ASSERT_TRUE(start("t-order", "for i in 1 2 3 4 5; do printf 'line-%s\\n' $i; sleep 0.05; done"));
  ASSERT_TRUE(wait_output("t-order", "line-5"));
  auto lock = state.lock();
  std::string ring = state.sessions.at("t-order").scrollback->bytes();
  EXPECT_NE(ring.find(output_of("t-order")), std::string::npos);
}

}  // namespace
}  // namespace nalvo::pty::testing
