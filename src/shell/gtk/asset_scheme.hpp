// Serves the embedded front end under the application's own origin.
#pragma once
#include <webkit2/webkit2.h>

#include "assets/frontend_assets.hpp"

namespace quorva::shell::gtk {

// Every request is answered off the main thread (decompression on a worker),
// several at once; the answer is handed to WebKit on the main thread.
void register_asset_scheme(WebKitWebContext* context, const assets::FrontendAssets& assets);

}  // namespace quorva::shell::gtk
