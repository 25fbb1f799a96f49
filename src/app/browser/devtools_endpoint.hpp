// Whether the DevTools endpoint on a port is the overlay browser's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/result.hpp"

class QNetworkAccessManager;

namespace nalvo::app {

// Asks 127.0.0.1:`port` for its page list and answers success when it holds `target_id`, a page of our
// browser: a browser that found the port taken runs without an endpoint, and agents must never be
// sent to somebody else's. GUI thread; `done` runs there once.
void confirm_devtools_endpoint(QNetworkAccessManager& network, std::uint16_t port, const std::string& target_id,
                               std::function<void(Status)> done);

// The answer when something else holds the port.
std::string port_taken_text(std::uint16_t port);

}  // namespace nalvo::app
