// Where the core's events go: the desktop shell sends them to every page; tests record them.
#pragma once

#include <string>

#include "common/json.hpp"

namespace nalvo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Emits one named event to every page, in call order. A failed emission is the
  // sink's own business: emitters never wait on or react to it.
  virtual void emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace nalvo
