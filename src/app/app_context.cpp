/*
 * Fills an AppContext from compiled-in settings and the given assets: the config directory (empty
 * without the macro), the product name, the parsed version, the window icon and permission table.
 * A version that does not parse stops the program through fatal.
 */
#include "app/app_context.hpp"

#include "common/fatal.hpp"

#ifndef QUORVA_CONFIG_DIR
#define QUORVA_CONFIG_DIR ""
#endif

namespace quorva::app {

AppContext build_app_context(assets::FrontendAssets assets) {
  AppContext context;
  context.config_dir = QUORVA_CONFIG_DIR;
  context.assets = std::move(assets);
  context.default_window_icon = load_default_window_icon();

  context.identity.name = context.config.product_name;
  auto version = parse_semver(context.config.version);
  if (!version) fatal(version.error());
  context.identity.version = std::move(version).value();

  context.permissions = permissions::build_permission_table();
  return context;
}

}  // namespace quorva::app
