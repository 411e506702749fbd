// The dashboard stays: a main-frame load that fails leaves the page where it
// was and says what failed; a web process that ends unexpectedly gets the
// page loaded again, from its stored state, unless it keeps crashing at start.
#pragma once
#include <string>

#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// What the user reads when a main-frame load of `uri` failed with `error`.
std::string load_failure_text(const std::string& uri, const GError* error);

// Watches `view`, whose page starts at `start_uri` (on the application's origin).
void keep_page_alive(WebKitWebView* view, std::string start_uri);

}  // namespace quorva::shell::gtk
