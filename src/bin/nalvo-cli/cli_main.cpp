// One invocation is one bridge request: each step either hands on or ends the run with its code.
#include "cli_main.hpp"

#include <string>
#include <vector>

#include "bridge_environment.hpp"
#include "bridge_exchange.hpp"
#include "bridge_reply.hpp"
#include "bridge_request.hpp"
#include "cli_output.hpp"

namespace nalvo::cli {

int cli_main(int argc, char** argv) {
  // The environment is checked before the command line, so outside a terminal every run says so.
  auto environment = read_bridge_environment();
  if (!environment) {
    write_error("nalvo: este comando só funciona dentro de um terminal do Nalvo.\n");
    return 1;
  }

  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string verb = words.empty() ? std::string() : words.front();
  if (!is_known_verb(verb)) {
    write_error("nalvo: comando desconhecido '" + verb + "'. Use: list | send | reply | note | diagram | html | browser\n");
    return 2;
  }
  if (!words.empty()) words.erase(words.begin());

  auto request = build_bridge_request(*environment, verb, words);
  if (!request) {
    write_error(std::string(usage_text(verb)) + "\n");
    return 2;
  }

  ExchangeOutcome exchange = exchange_bridge_request(environment->port, serialize_bridge_request(*request));
  if (!exchange.ok) {
    write_error("nalvo: falha ao falar com o app: " + exchange.error + "\n");
    return 1;
  }

  nlohmann::json reply = parse_bridge_reply(exchange.reply);
  if (auto failure = reply_failure(reply)) {
    write_error("nalvo: " + *failure + "\n");
    return 1;
  }
  write_output(render_bridge_reply(verb, reply));
  return 0;
}

}  // namespace nalvo::cli
