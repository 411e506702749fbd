// The compiled-in record the shell is given at start-up.
#pragma once
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/app_identity.hpp"
#include "app/window_icon.hpp"
#include "assets/frontend_assets.hpp"
#include "permissions/permission_table.hpp"

namespace quorva::app {

struct AppContext {
  AppConfig config;
  std::string config_dir;
  AppIdentity identity;
  std::optional<WindowIcon> default_window_icon;
  assets::FrontendAssets assets;
  permissions::PermissionTable permissions;
};

// Built once, on the context thread. A constant that does not parse is a fatal stop.
AppContext build_app_context(assets::FrontendAssets assets);

}  // namespace quorva::app
