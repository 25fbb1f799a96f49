// Answering a call from its body's outcome, whichever thread runs the body.
#include <exception>

#include "common/command.hpp"

namespace nalvo {

CommandOutcome outcome_of(const std::string& command, const std::function<CommandOutcome()>& body) {
  try {
    return body();
  } catch (const CommandDecodeError& error) {
    return fail(error.text);
  } catch (const std::exception& error) {
    return fail("command `" + command + "` failed: " + error.what());
  }
}

void answer_with(const CommandAnswer& answer, const CommandOutcome& outcome) {
  if (outcome) answer.resolve(outcome.value());
  else answer.reject(Json(outcome.error()));
}

}  // namespace nalvo
