// Closing the window first lets the page write what is pending and waits for
// its last write to reach the disk, so a failure found then is shown before
// the program ends instead of being lost with it.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// A close request of `window` asks the page in `view` first (a few seconds at
// most: a hung or crashed page never keeps the window open). When the page
// answers that it found a failure, the window stays open showing it; the
// page answers the next request with yes.
void save_before_closing(GtkWindow* window, WebKitWebView* view);

}  // namespace quorva::shell::gtk
