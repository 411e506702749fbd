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
// start asks. Without a session bus every start runs on its own.
bool claim_single_instance(const std::string& app_id, std::function<void()> present);

// Brings `window` to the front, as the user's own request would.
void bring_to_front(GtkWindow* window);

}  // namespace quorva::shell::gtk
