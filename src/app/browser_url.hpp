// Parsing of the overlay's address as an absolute URL.
#pragma once

#include <QUrl>
#include <string>

#include "common/result.hpp"

namespace nalvo::app {

// The absolute URL that `text` names, or the parser's reason why it names none.
Result<QUrl> parse_absolute_url(const std::string& text);

}  // namespace nalvo::app
