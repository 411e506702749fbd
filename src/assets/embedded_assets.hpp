// The front end of this build, compiled in by the quorva_asset_table library.
#pragma once
#include "assets/frontend_assets.hpp"

namespace quorva::assets {

FrontendAssets embedded_frontend_assets();

}  // namespace quorva::assets
