// Loaded by WebKit into its web process: gives the application's own page a
// store for its state in a file of the application's data folder, outside the
// web view's 5 MB local-storage quota. Calls are synchronous, like local
// storage, so the page can read its state before drawing anything and learn
// at once whether a save was written.
//
// In the main frame of the application's own documents only, the page gets
// `__quorvaStore` with:
//   read()           the stored text, or null when nothing is stored yet;
//                    throws when the file is there but cannot be read
//   write(text)      replaces the stored text atomically; true, or throws
//   keepAside(text)  keeps an unreadable text in a file of its own; a time is
//                    added to the name when an earlier copy of another text is
//                    already kept; true, or throws
// A write goes to a fresh file in the same folder, flushed to disk, then
// renamed over the old one: a crash or power loss at any point leaves the
// last complete text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct StoreConfig {
  std::string folder;  // the application's data folder
  std::string name;    // the state's file name without ".json"
  std::string origin;  // the application's own origin, "scheme://host"
};

StoreConfig* config = nullptr;
// A stored file that exists but could not be read is never written over.
bool read_failed = false;

std::string state_path() { return config->folder + "/" + config->name + ".json"; }

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `bytes` to `path` through a flushed temporary file and a rename.
// Empty on success, else why it failed; the old file is then untouched.
std::string replace_file(const std::string& path, std::string_view bytes) {
  if (g_mkdir_with_parents(config->folder.c_str(), 0700) != 0) return failure("cannot create " + config->folder, errno);
  std::string temp = path + ".XXXXXX";
  const int fd = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot create a file in " + config->folder, errno);
  int error = 0;
  if (!write_all(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) error = errno ? errno : EIO;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    return failure("cannot write " + path, error);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = open(config->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

// The file's bytes; none when it does not exist; `error` says why else.
std::optional<std::string> read_file(const std::string& path, std::string& error) {
  gchar* data = nullptr;
  gsize size = 0;
  GError* e = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &size, &e)) {
    if (!g_error_matches(e, G_FILE_ERROR, G_FILE_ERROR_NOENT)) error = e->message;
    g_error_free(e);
    return std::nullopt;
  }
  std::string text(data, size);
  g_free(data);
  return text;
}

JSCValue* thrown(const std::string& message) {
  JSCContext* context = jsc_context_get_current();
  jsc_context_throw(context, message.c_str());
  return jsc_value_new_undefined(context);
}

// The first argument as UTF-8 text; none when it is not a string.
std::optional<std::string> text_argument(GPtrArray* args) {
  if (args->len < 1 || !jsc_value_is_string(static_cast<JSCValue*>(args->pdata[0]))) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(static_cast<JSCValue*>(args->pdata[0]));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

JSCValue* store_read(GPtrArray*, gpointer) {
  JSCContext* context = jsc_context_get_current();
  std::string error;
  auto text = read_file(state_path(), error);
  if (!error.empty()) {
    read_failed = true;
    return thrown(error);
  }
  read_failed = false;
  if (!text) return jsc_value_new_null(context);
  auto* held = new std::string(std::move(*text));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                     [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

JSCValue* store_write(GPtrArray* args, gpointer) {
  if (read_failed) return thrown("the stored state could not be read and is left as it is");
  auto text = text_argument(args);
  if (!text) return thrown("write needs a text");
  if (auto error = replace_file(state_path(), *text); !error.empty()) return thrown(error);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

JSCValue* store_keep_aside(GPtrArray* args, gpointer) {
  auto text = text_argument(args);
  if (!text) return thrown("keepAside needs a text");
  std::string path = config->folder + "/" + config->name + ".unreadable.json";
  std::string error;
  const auto earlier = read_file(path, error);
  if ((earlier && *earlier != *text) || !error.empty())
    path = config->folder + "/" + config->name + ".unreadable." + std::to_string(g_get_real_time() / 1000) + ".json";
  if (auto failed = replace_file(path, *text); !failed.empty()) return thrown(failed);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

void add_function(JSCContext* context, JSCValue* object, const char* name, GCallback callback) {
  JSCValue* fn = jsc_value_new_function_variadic(context, name, callback, nullptr, nullptr, JSC_TYPE_VALUE);
  jsc_value_object_define_property_data(object, name, JSCValuePropertyFlags(0), fn);
  g_object_unref(fn);
}

bool is_own_document(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  const std::string_view u = uri ? uri : "";
  return u.starts_with(config->origin + "/");
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_document(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* store = jsc_value_new_object(context, nullptr, nullptr);
  add_function(context, store, "read", G_CALLBACK(store_read));
  add_function(context, store, "write", G_CALLBACK(store_write));
  add_function(context, store, "keepAside", G_CALLBACK(store_keep_aside));
  JSCValue* global = jsc_context_get_global_object(context);
  // Neither writable nor configurable: no later script can put its own in place.
  jsc_value_object_define_property_data(global, "__quorvaStore", JSCValuePropertyFlags(0), store);
  g_object_unref(global);
  g_object_unref(store);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* data) {
  if (!data || !g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("(sss)"))) return;
  const gchar *folder = nullptr, *name = nullptr, *origin = nullptr;
  g_variant_get(const_cast<GVariant*>(data), "(&s&s&s)", &folder, &name, &origin);
  config = new StoreConfig{folder, name, origin};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
