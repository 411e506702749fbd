/*
 * Gives the path of a desktop-named user folder, or its fallback below home, creating it when
 * missing.
 */
#include "shell/gtk/user_folders.hpp"

namespace quorva::shell::gtk {

std::filesystem::path user_folder(GUserDirectory kind, const char* fallback) {
  const char* dir = g_get_user_special_dir(kind);
  std::filesystem::path folder = dir ? dir : std::filesystem::path(g_get_home_dir()) / fallback;
  std::error_code ignored;
  // A failure to create it is ignored: the path is returned regardless.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace quorva::shell::gtk
