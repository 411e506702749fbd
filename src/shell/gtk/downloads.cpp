#include "shell/gtk/downloads.hpp"

#include <filesystem>

#include "shell/download_names.hpp"

namespace quorva::shell::gtk {
namespace {

std::filesystem::path download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path folder = dir ? dir : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const auto path = unique_download_path(download_folder(), suggested ? suggested : "");
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
                   }),
                   nullptr);
}

}  // namespace quorva::shell::gtk
