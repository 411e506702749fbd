// A suite sharing one running program whose web view also reaches the
// backend's own documents (catalogue, tools, guides, downloads) on the local
// HTTPS test server (tests/support/backend-files), under the production host.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "window/direct_backend.hpp"
#include "window/window_fixture.hpp"

namespace quorva::testing {

// The backend's origin as the page knows it, with its final "/".
inline const std::string kLH = "https://lagerhain.brenvik.de/";

class BackendSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend_ = new HttpsBackend();
    app_ = new RunningApp(start_app(backend_->options()));
    direct_ = new DirectBackend(app_->view, *backend_);
    // Start again, now that the backend's own documents are reachable.
    page("window.__before = 1; setTimeout(() => location.reload(), 0); return true;");
    ASSERT_TRUE(wait_for("return !window.__before && document.readyState === 'complete';"));
    page("const w = document.getElementById('welcome'); if (w) w.remove(); return true;");
  }
  static void TearDownTestSuite() {
    delete app_;
    delete backend_;
    // direct_ stays: its tunnels may still be draining on their threads.
  }
  static nlohmann::json page(const std::string& body) { return eval(*app_, body); }

  // Spins until the page expression `body` returns true.
  static bool wait_for(const std::string& body, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return shell::gtk::spin_until(
        [&] {
          auto r = shell::gtk::evaluate(app_->view, body, std::chrono::seconds(5));
          return r && r.value() == "true";
        },
        limit);
  }

  static bool opened(const std::string& url) {
    const auto& urls = opened_urls();
    return std::find(urls.begin(), urls.end(), url) != urls.end();
  }

  static inline HttpsBackend* backend_ = nullptr;
  static inline RunningApp* app_ = nullptr;
  static inline DirectBackend* direct_ = nullptr;
};

}  // namespace quorva::testing
