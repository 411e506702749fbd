// Downloads started by the page land in the user's download folder under the
// offered name, never over an existing file.
#pragma once
#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

void handle_downloads(WebKitWebContext* context);

}  // namespace quorva::shell::gtk
