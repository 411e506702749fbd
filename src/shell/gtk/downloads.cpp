#include "shell/gtk/downloads.hpp"

#include <exception>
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

// WebKit writes a download to "<name>.wkdownload" first: that name must fit too.
constexpr std::string_view partial_suffix = ".wkdownload";

// The file a download goes to, or the reason there is none.
Result<std::filesystem::path> destination_for(const char* suggested) {
  try {
    return unique_download_path(download_folder(), suggested ? suggested : "", PathTaken(
        [](const std::filesystem::path& p) { return std::filesystem::exists(p); }),
        max_file_name_bytes - partial_suffix.size());
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

// Runs inside a signal emission of WebKit's: nothing may be thrown out of it.
gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const auto path = destination_for(suggested);
  gchar* uri = path ? g_filename_to_uri(path.value().c_str(), nullptr, nullptr) : nullptr;
  if (!uri) {
    g_printerr("download: \"%s\" was not saved: %s\n", suggested ? suggested : "",
               path ? "the file name cannot be written as an address" : path.error().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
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
