// Receives the page's command calls and answers each exactly once.
#pragma once
#include <string>

#include <webkit2/webkit2.h>

#include "shell/command_router.hpp"

namespace quorva::shell::gtk {

// A fresh random key for this run; only the application's own documents get
// it (inside the bridge script), so a message without it is from elsewhere.
std::string make_bridge_key();

// The bridge script with the key filled in.
std::string bridge_script(const std::string& key);

// Listens for calls on the web view's content manager. `router` must outlive it.
void attach_page_bridge(WebKitUserContentManager* manager, const CommandRouter& router,
                        std::string key, std::string window_label, std::string webview_label);

}  // namespace quorva::shell::gtk
