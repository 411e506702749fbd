// The web view loads the backend's catalogue, tools and guides itself, not
// through lh_fetch. For the window tests those loads go to the local HTTPS test
// server too: the web view gets a proxy that tunnels the backend host (only) to
// it, and the test server's certificate is accepted for that host.
#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "support/https_backend.hpp"

namespace quorva::testing {

class DirectBackend {
 public:
  // Lives as long as the test binary: tunnels may outlast a single test.
  DirectBackend(WebKitWebView* view, const HttpsBackend& backend);
  DirectBackend(const DirectBackend&) = delete;
  DirectBackend& operator=(const DirectBackend&) = delete;

  std::string host;
  int backend_port = 0;

 private:
  GSocketService* service_ = nullptr;
};

}  // namespace quorva::testing
