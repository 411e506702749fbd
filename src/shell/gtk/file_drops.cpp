#include "shell/gtk/file_drops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/app_origin.hpp"
#include "runtime/runtime.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/transfers.hpp"

namespace quorva::embedded {
extern const std::string_view file_drop_script;
}

namespace quorva::shell::gtk {
namespace {

constexpr const char* uris_key = "quorva-drop-uris";  // on the drag context: its text/uri-list

// The local path of a file: address on this machine, or "" for anything else.
std::string local_path(const std::string& uri) {
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
  std::string result;
  if (path && (!host || !*host || std::string_view(host) == "localhost")) result = path;
  g_free(host);
  g_free(path);
  return result;
}

bool read_all(int fd, std::vector<std::uint8_t>& bytes, std::size_t size) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // shrank meanwhile, or unreadable
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string mime_by_name(const std::string& name) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  gchar* mime = type && !uncertain ? g_content_type_get_mime_type(type) : nullptr;
  std::string result = mime ? mime : "";
  g_free(mime);
  g_free(type);
  return result;
}

std::vector<std::string> uris_of(GtkSelectionData* data) {
  std::vector<std::string> uris;
  gchar** list = gtk_selection_data_get_uris(data);
  for (gchar** u = list; u && *u; ++u) uris.emplace_back(*u);
  g_strfreev(list);
  return uris;
}

bool has_local_file(const std::vector<std::string>& uris) {
  for (const std::string& u : uris)
    if (!local_path(u).empty()) return true;
  return false;
}

GVariant* files_argument(std::vector<DroppedFile> files, const std::string& owner) {
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE_VARDICT);
  for (std::size_t i = 0; i < files.size(); ++i) {
    DroppedFile& f = files[i];
    GVariantBuilder one;
    g_variant_builder_init(&one, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&one, "{sv}", "name", g_variant_new_string(f.name.c_str()));
    g_variant_builder_add(&one, "{sv}", "type", g_variant_new_string(f.mime.c_str()));
    g_variant_builder_add(&one, "{sv}", "modified", g_variant_new_double(static_cast<double>(f.modified_ms)));
    // The bytes wait on the application's origin; the page fetches them.
    const std::string url = park_for_page(std::string(f.bytes.begin(), f.bytes.end()), owner);
    std::vector<std::uint8_t>().swap(f.bytes);
    g_variant_builder_add(&one, "{sv}", "url", g_variant_new_string(url.c_str()));
    g_variant_builder_add(&all, "{sv}", std::to_string(i).c_str(), g_variant_builder_end(&one));
  }
  return g_variant_builder_end(&all);
}

// Runs the drop script in the page with the files read.
void call_drop_script(WebKitWebView* view, GVariant* args) {
  webkit_web_view_call_async_javascript_function(
      view, embedded::file_drop_script.data(), static_cast<gssize>(embedded::file_drop_script.size()), args,
      nullptr, (std::string(app_origin) + "/file-drop.js").c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          g_message("file drop: the page did not take the files: %s", error ? error->message : "unknown error");
          g_clear_error(&error);
          return;
        }
        g_object_unref(value);
      },
      nullptr);
}

bool shows_own_page(WebKitWebView* view) {
  const char* current = webkit_web_view_get_uri(view);
  return current && is_app_address(current);
}

// The web view asks for the address list as the drag enters; it is kept for the drop.
void on_data_received(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData* data, guint, guint) {
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
  auto* uris = new std::vector<std::string>(gtk_selection_data_get_length(data) >= 0 ? uris_of(data)
                                                                                    : std::vector<std::string>{});
  g_object_set_data_full(G_OBJECT(context), uris_key, uris,
                         [](gpointer p) { delete static_cast<std::vector<std::string>*>(p); });
}

// A drop of local files is ours from here on: the web view never sees it, so
// it can neither hand the page an empty file list nor open the file in place
// of the page. Anything else (links, text) keeps the web view's own handling.
gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time) {
  const auto* uris = static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(context), uris_key));
  if (!uris || !has_local_file(*uris)) return FALSE;
  gtk_drag_finish(context, TRUE, FALSE, time);
  hand_files_to_page(WEBKIT_WEB_VIEW(widget), *uris, x, y);
  return TRUE;
}

}  // namespace

std::vector<DroppedFile> read_dropped_files(const std::vector<std::string>& uris, std::size_t limit) {
  std::vector<DroppedFile> files;
  std::size_t total = 0;
  for (const std::string& uri : uris) {
    const std::string path = local_path(uri);
    if (path.empty()) continue;
    // Opened without waiting, so a pipe cannot stall the window; checked on the open file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    DroppedFile file;
    const bool fits = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      static_cast<std::uint64_t>(info.st_size) <= limit - total;
    if (fits && read_all(fd, file.bytes, static_cast<std::size_t>(info.st_size))) {
      gchar* name = g_filename_display_basename(path.c_str());
      file.name = name;
      g_free(name);
      file.mime = mime_by_name(file.name);
      file.modified_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
      total += file.bytes.size();
      files.push_back(std::move(file));
    } else {
      g_message("file drop: left out %s (not a readable regular file within %zu bytes)", path.c_str(), limit);
    }
    close(fd);
  }
  return files;
}

void hand_files_to_page(WebKitWebView* view, std::vector<std::string> uris, int x, int y) {
  if (!shows_own_page(view)) return;
  const double zoom = webkit_web_view_get_zoom_level(view);
  // Reading (up to the limit) happens on the blocking pool; the main thread
  // only hands the page where to fetch the files.
  g_object_ref(view);
  runtime::Runtime::global()
      .spawn_blocking([uris = std::move(uris), x = x / zoom, y = y / zoom,
                       owner = std::string(gtk_widget_get_name(GTK_WIDGET(view)))]() -> GVariant* {
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&args, "{sv}", "x", g_variant_new_double(x));
        g_variant_builder_add(&args, "{sv}", "y", g_variant_new_double(y));
        g_variant_builder_add(&args, "{sv}", "files", files_argument(read_dropped_files(uris, file_drop_limit), owner));
        return g_variant_ref_sink(g_variant_builder_end(&args));
      })
      .then([view](runtime::Outcome<GVariant*> outcome) {
        GVariant* const* args = std::get_if<GVariant*>(&outcome);
        post_to_main([view, args = args ? *args : nullptr] {
          if (args && shows_own_page(view)) call_drop_script(view, args);
          if (args) g_variant_unref(args);
          g_object_unref(view);
        });
      });
}

void accept_file_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
}

}  // namespace quorva::shell::gtk
