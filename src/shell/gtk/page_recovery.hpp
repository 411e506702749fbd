// The dashboard stays: a main-frame load that fails leaves the page where it
// was and says what failed; a web process that ends unexpectedly gets the
// page loaded again on its start route, from its stored state, unless it
// keeps crashing at start; then the user can start it again.
#pragma once
#include <string>

#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// What the user reads when a main-frame load of `uri` failed with `error`.
std::string load_failure_text(const std::string& uri, const GError* error);

// Watches `view`, whose page starts at `start_uri` (on the application's origin).
void keep_page_alive(WebKitWebView* view, std::string start_uri);

// The user's restart: the page starts afresh on its start route, from its
// stored state, in a new web process (the old one ended, should it hang).
void restart_dashboard(WebKitWebView* view);

}  // namespace quorva::shell::gtk
