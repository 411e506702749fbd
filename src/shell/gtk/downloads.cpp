#include "shell/gtk/downloads.hpp"

#include <exception>
#include <filesystem>
#include <set>

#include "shell/download_names.hpp"
#include "shell/gtk/launch_guard.hpp"
#include "shell/gtk/user_folders.hpp"

namespace quorva::shell::gtk {
namespace {

// WebKit writes a download to "<name>.wkdownload" first: that name must fit too.
constexpr std::string_view partial_suffix = ".wkdownload";

// Names given to downloads still being written. WebKit creates the file only
// when it is complete, so until then the folder alone does not show that the
// name is taken: two downloads of one name at once would get the same file,
// and the clean-up of the one that fails deletes the other's. Main thread only.
std::set<std::filesystem::path>& reserved_names() {
  static auto* names = new std::set<std::filesystem::path>();
  return *names;
}

constexpr const char* reservation_key = "quorva-reserved-name";

// Holds `path` for `download` until it has finished, failed or gone.
void reserve(WebKitDownload* download, const std::filesystem::path& path) {
  reserved_names().insert(path);
  g_object_set_data_full(G_OBJECT(download), reservation_key, new std::filesystem::path(path), [](gpointer p) {
    auto* held = static_cast<std::filesystem::path*>(p);
    reserved_names().erase(*held);
    delete held;
  });
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                     g_object_set_data(G_OBJECT(d), reservation_key, nullptr);
                   }),
                   nullptr);
}

// The file a download goes to, or the reason there is none.
Result<std::filesystem::path> destination_for(const char* suggested) {
  try {
    return unique_download_path(user_folder(G_USER_DIRECTORY_DOWNLOAD, "Downloads"), suggested ? suggested : "", PathTaken(
        [](const std::filesystem::path& p) { return reserved_names().contains(p) || std::filesystem::exists(p); }),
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
  reserve(download, path.value());
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

}  // namespace

void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     if (!admit_download(download)) return;
                     g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
                   }),
                   nullptr);
}

}  // namespace quorva::shell::gtk
