// The address a browser node opens, and the label a new browser node gets from it.
#pragma once

#include <string>
#include <string_view>

namespace nalvo::bridge {

// Trimmed; blank gives "about:blank"; a text without a kept scheme (http, https, file,
// about, data, in any case) gets "http://" in front. Case is otherwise kept.
std::string normalize_browser_url(std::string_view text);

// The host and port of a normalised URL ("localhost:8080"), or "Navegador" when there is none.
std::string browser_label_from_url(std::string_view url);

}  // namespace nalvo::bridge
