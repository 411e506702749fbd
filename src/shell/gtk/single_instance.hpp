// One dashboard per user session: two running copies would each write the
// same state over the other's.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace quorva::shell::gtk {

// Claims the application's name on the session bus. False when another copy
// already holds it: that copy has been asked to bring its window to the
// front, and this one should end. The holder calls `present` whenever a later
// start asks. A copy whose window has gone gives the name up while it ends
// (see below): a start then waits here until that copy has ended, since its
// last save may still be on the way to `data_dir`, and goes on. Without a
// session bus every start runs on its own.
bool claim_single_instance(const std::string& app_id, const std::string& data_dir, std::function<void()> present);

// The window has gone and this copy only ends now: a start from here on
// opens a dashboard of its own, once this process has ended.
void give_up_single_instance();

// Brings `window` to the front, as the user's own request would.
void bring_to_front(GtkWindow* window);

}  // namespace quorva::shell::gtk
