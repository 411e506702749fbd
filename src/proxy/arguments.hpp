// Reading the page's arguments of lh_fetch: url, method, body, headers, in this order.
#pragma once
#include <optional>
#include <string>

#include "common/invocation.hpp"
#include "common/result.hpp"
#include "proxy/text_map.hpp"

namespace quorva::proxy {

inline constexpr const char* kCommandName = "lh_fetch";
inline constexpr std::size_t kMaxPresizedHeaders = 21'845;

struct ProxyRequest {
  std::string url;
  std::string method;
  std::optional<std::string> body;
  std::optional<TextMap> headers;
};

// Takes the four arguments out of the payload (their texts are moved, not copied).
// The first one that fails gives the error; later ones are not read.
Result<ProxyRequest> read_proxy_request(Payload& payload);

}  // namespace quorva::proxy
