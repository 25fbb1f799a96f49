// Where the core's events go: the desktop shell sends them to every page; tests record them.
#pragma once

#include <string>
#include <string_view>

#include "common/json.hpp"

namespace nalvo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Emits one named event to every page, in call order. A failed emission is the
  // sink's own business: emitters never wait on or react to it.
  virtual void emit(const std::string& name, const Json& payload) = 0;
  // The same, for a payload the emitter already wrote as JSON text (valid UTF-8, one value);
  // the shell passes the text on as it is. Sinks that keep values read it back.
  virtual void emit_serialized(const std::string& name, std::string_view payload_json) {
    emit(name, Json::parse(payload_json));
  }
};

}  // namespace nalvo
