// Printing from the page through WebKit's print dialog.
#pragma once
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// The dialog suggests saving the printed document as a PDF named after its
// title, in the user's documents folder, never over a file that is there.
void suggest_print_files(WebKitWebView* view);

}  // namespace quorva::shell::gtk
