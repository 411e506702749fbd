/*
 * Serialises a ProxyReply into one compact JSON string: the status, the header map as name/value
 * strings, then the body as base64 encoded straight into the output buffer.
 */
#include "proxy/reply.hpp"

#include "proxy/base64.hpp"
#include "proxy/json_text.hpp"

namespace quorva::proxy {

std::string write_reply_json(const ProxyReply& reply) {
  std::string out;
  out.reserve(128);
  out += "{\"status\":";
  out += std::to_string(reply.status);
  out += ",\"headers\":{";
  bool first = true;
  for (const auto& [name, value] : reply.headers) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, name);
    out.push_back(':');
    append_json_string(out, value);
  }
  out += "},\"body\":\"";
  const std::size_t at = out.size();
  const std::size_t encoded = base64_size(reply.body.size());
  out.reserve(at + encoded + 2);  // one growth to the final size
  // The resized gap is exactly base64_size bytes, which base64_encode fills in place; the two
  // extra reserved bytes take the closing quote and brace.
  out.resize(at + encoded);
  base64_encode(reinterpret_cast<const unsigned char*>(reply.body.data()), reply.body.size(), out.data() + at);
  out += "\"}";
  return out;
}

}  // namespace quorva::proxy
