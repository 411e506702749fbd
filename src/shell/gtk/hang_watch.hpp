// A web process that stops answering (a frame's endless loop shares it with
// the dashboard) is said in the window within seconds, with the offer to
// start the dashboard again, as browsers do. A page that waits for a dialog
// of its own (alert, print, file chooser) is not hung; one that said it is in
// the middle of work has the offer name what a restart would lose.
#pragma once
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// Asks `view`'s web process for a sign of life every second.
void watch_for_hangs(WebKitWebView* view);

}  // namespace quorva::shell::gtk
