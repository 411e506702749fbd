// One HTTP exchange with the backend: a fresh libcurl handle, HTTP/1.1 over TLS,
// redirects followed by our own rules, gzip decoded by us, the body capped.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proxy/reply.hpp"
#include "proxy/text_map.hpp"

namespace quorva::proxy {

struct ProxyJob {
  std::string method;
  std::string url;
  std::optional<std::string> body;
  std::optional<TextMap> headers;
};

// Only tests set these; the shipped program uses the system roots and real DNS.
struct ExchangeOptions {
  std::string ca_file;                  // trust this bundle instead of the system roots
  std::vector<std::string> connect_to;  // libcurl CONNECT_TO entries "host:port:addr:port"
};

inline constexpr std::size_t kBodyLimit = 64u * 1024 * 1024;
inline constexpr int kRedirectLimit = 5;

// A reply, or the failure's text.
using ExchangeResult = std::variant<ProxyReply, std::string>;

ExchangeResult run_exchange(ProxyJob job, const ExchangeOptions& options = {});

// What to do with a response of status 300..398 (other statuses are replies).
enum class RedirectAction { reply, follow, too_many };
struct RedirectDecision {
  RedirectAction action;
  std::string method;  // the method of the followed request
};
RedirectDecision decide_redirect(long status, bool has_location, std::string_view method, int followed);

}  // namespace quorva::proxy
