// The answer of one exchange and its JSON text for the page.
#pragma once
#include <cstdint>
#include <string>

#include "proxy/text_map.hpp"

namespace quorva::proxy {

struct ProxyReply {
  std::uint16_t status = 0;
  TextMap headers;   // lower-case name -> first value
  std::string body;  // raw bytes, at most 64 MiB
};

// {"status":N,"headers":{...},"body":"<base64>"}: compact, keys in this order,
// written once into one buffer with the base64 text encoded straight into it.
std::string write_reply_json(const ProxyReply& reply);

}  // namespace quorva::proxy
