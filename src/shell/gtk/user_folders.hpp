// The user's own folders, as the desktop names them (XDG user dirs).
#pragma once
#include <glib.h>

#include <filesystem>

namespace quorva::shell::gtk {

// The folder of that kind, or `fallback` below the home folder when the
// desktop names none; made when it is missing.
std::filesystem::path user_folder(GUserDirectory kind, const char* fallback);

}  // namespace quorva::shell::gtk
