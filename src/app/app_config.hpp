// The configuration fixed at build time.
#pragma once
#include <string>
#include <vector>

namespace quorva::app {

struct AppConfig {
  std::string product_name = "Quorva Dashboard";
  std::string version = "1.0.0";
  std::string identifier = "de.brenvik.quorvadashboard";
  std::string frontend_dist = "../dist";
  std::vector<std::string> bundle_icons = {"icons/icon.ico", "icons/icon.png"};
  // No windows are configured: window `main` is made by the setup hook. No
  // content-security policy and no plugin configuration.
};

}  // namespace quorva::app
