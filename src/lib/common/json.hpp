// The JSON type of the core: members keep the order in which they are written.
#pragma once

#include <nlohmann/json.hpp>

namespace nalvo {
using Json = nlohmann::ordered_json;
}
