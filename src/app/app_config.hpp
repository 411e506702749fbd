// The configuration fixed at build time.
#pragma once
#include <string>
#include <vector>

#include "build_settings.hpp"

namespace quorva::app {

struct AppConfig {
  std::string product_name{settings::product_name};
  std::string version{settings::version};
  std::string identifier{settings::identifier};
  std::string frontend_dist{settings::frontend_dist};
  std::vector<std::string> bundle_icons = {"icons/icon.ico", "icons/icon.png"};
  // No windows are configured: window `main` is made by the setup hook. No
  // content-security policy and no plugin configuration.
};

}  // namespace quorva::app
