// One window with its web view, made from a WindowDescription.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/command_router.hpp"
#include "shell/opener.hpp"

namespace quorva::shell::gtk {

struct WebViewParts {
  WebKitWebContext* context;
  std::shared_ptr<const CommandRouter> router;
  std::string bridge_key;
  const std::vector<Plugin>* plugins;
  const app::AppContext* app;
};

struct BuiltWindow {
  GtkWindow* window;
  WebKitWebView* web_view;
};

BuiltWindow build_window(const WindowDescription& description, const WebViewParts& parts);

}  // namespace quorva::shell::gtk
