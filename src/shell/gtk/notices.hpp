// The shell's own word to the user, drawn by the window itself over the web
// view: it reaches the user also when the page cannot (its load failed, its
// web process has crashed).
#pragma once
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// The widget to put in the window: `view` with room for notices over it.
GtkWidget* with_notices(WebKitWebView* view);

// A one-line message at the bottom of the window, for a few seconds.
void show_notice(WebKitWebView* view, const std::string& text);

// The page is gone for good: a plain message takes its place.
void show_stopped(WebKitWebView* view, const std::string& text);

}  // namespace quorva::shell::gtk
