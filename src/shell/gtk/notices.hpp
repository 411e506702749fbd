// The shell's own word to the user, drawn by the window itself over the web
// view: it reaches the user also when the page cannot (its load failed, its
// web process has crashed).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// A name taken from an address or a file (outside input) as a notice shows
// it: without control, line-break or direction characters, which could
// break the line or turn the notice's own words around, and shortened in the
// middle so the message around it stays readable.
std::string shown_name(std::string_view raw);

// The widget to put in the window: `view` with room for notices over it.
GtkWidget* with_notices(WebKitWebView* view);

// A one-line message at the bottom of the window, for a few seconds.
void show_notice(WebKitWebView* view, const std::string& text);

// The page is gone: a plain message takes its place, with a button that
// puts the page back and runs `action`.
void show_stopped(WebKitWebView* view, const std::string& text, const std::string& button,
                  std::function<void()> action);

// A message that stays over the page, with a button that runs `action`,
// until it is taken back.
void show_offer(WebKitWebView* view, const std::string& text, const std::string& button, std::function<void()> action);
void hide_offer(WebKitWebView* view);

}  // namespace quorva::shell::gtk
