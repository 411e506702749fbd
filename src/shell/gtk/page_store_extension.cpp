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
//   write(text)      replaces the stored text atomically; true, or throws.
//                    The text may come as a list of texts written one after
//                    another, each converted on its own. Characters beyond
//                    ASCII are stored as JSON escapes (the same text to
//                    JSON.parse), which the page reads back much faster.
//   keepAside(text)  keeps an unreadable text in a file of its own; a time is
//                    added to the name when an earlier copy of another text is
//                    already kept; true, or throws
// A write goes to a fresh file in the same folder, flushed to disk, then
// renamed over the old one: a crash or power loss at any point leaves the
// last complete text. The new file and its room on disk are taken at once, so
// a full or refused disk fails the call; writing, flushing and renaming, the
// slow part, follow on a thread of their own, and every later call (and the
// end of the process) waits for them first. Should that part fail, the next
// write is made whole before it answers, so the failure is reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct StoreConfig {
  std::string folder;  // where the state's files live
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

// JSON text as plain ASCII: every character beyond it becomes a \u escape,
// which stands for the same character (JSON's own syntax is all ASCII, so
// such characters occur only inside strings). The page's engine then holds
// the text it reads back at one byte a character, and reads it several times
// faster. Appends to `out`; false when `utf8` is not valid UTF-8.
bool append_ascii_json(std::string_view utf8, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto escape = [&](unsigned unit) {
    const char e[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
    out.append(e, 6);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p < 0x80) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    const int extra = *p >= 0xf0 ? 3 : *p >= 0xe0 ? 2 : *p >= 0xc0 ? 1 : -1;
    if (extra < 0 || end - p <= extra) return false;
    unsigned cp = *p & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    p += extra + 1;
    if (cp < 0x10000) {
      escape(cp);
    } else {
      cp -= 0x10000;
      escape(0xd800 + (cp >> 10));
      escape(0xdc00 + (cp & 0x3ff));
    }
  }
  return true;
}

// The length of append_ascii_json's text for valid UTF-8: a character of two
// or three bytes takes one escape, one of four a pair. One cheap pass, so the
// file's room is known before the copy is made.
std::size_t ascii_json_size(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    n += b < 0x80 ? 1 : b >= 0xf0 ? 12 : b >= 0xc0 ? 6 : 0;
  }
  return n;
}

// A string's text as UTF-8.
struct Utf8 {
  GBytes* bytes;
  explicit Utf8(JSCValue* string) : bytes(jsc_value_to_string_as_bytes(string)) {}
  Utf8(Utf8&& other) noexcept : bytes(std::exchange(other.bytes, nullptr)) {}
  Utf8(const Utf8&) = delete;
  ~Utf8() {
    if (bytes) g_bytes_unref(bytes);
  }
  std::string_view view() const {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return {data ? data : "", size};
  }
};

// One replacement of a file: the text in pieces and the fresh file beside the
// old one that takes it. Allocated once and never moved, as the pieces point
// into its texts.
struct Replacement {
  std::string path;
  std::vector<Utf8> texts;  // the page's texts
  std::vector<std::string_view> pieces;
  bool ascii = false;       // written as ASCII JSON (see append_ascii_json)
  std::string temp;
  int fd = -1;
  bool reserved = false;  // the file's room on disk is taken

  Replacement(std::string p, std::vector<Utf8> t) : path(std::move(p)), texts(std::move(t)) {
    for (const Utf8& text : texts) pieces.push_back(text.view());
  }
  Replacement(const Replacement&) = delete;
  ~Replacement() {
    if (fd >= 0) close(fd);
  }
};

// Creates the fresh file and takes the room the text needs on disk, so a full
// disk is known at once; why it failed, if it did.
std::string open_temp(Replacement& r) {
  if (g_mkdir_with_parents(config->folder.c_str(), 0700) != 0) return failure("cannot create " + config->folder, errno);
  r.temp = r.path + ".XXXXXX";
  r.fd = g_mkstemp_full(r.temp.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (r.fd < 0) return failure("cannot create a file in " + config->folder, errno);
  off_t size = 0;
  for (const std::string_view piece : r.pieces)
    size += static_cast<off_t>(r.ascii ? ascii_json_size(piece) : piece.size());
  if (size == 0 || fallocate(r.fd, 0, 0, size) == 0) {
    r.reserved = true;
  } else if (errno != EOPNOTSUPP && errno != ENOSYS) {
    const int error = errno;
    close(std::exchange(r.fd, -1));
    unlink(r.temp.c_str());
    return failure("cannot write " + r.path, error);
  }
  return {};
}

// Writes the text, flushes it to disk and renames the file over the old one;
// why it failed, if it did (the old file is then untouched).
std::string finish(Replacement& r) {
  int error = 0;
  std::string escaped;
  for (std::string_view piece : r.pieces) {
    if (r.ascii && ascii_json_size(piece) != piece.size()) {
      escaped.clear();
      if (!append_ascii_json(piece, escaped)) {
        error = EILSEQ;  // not valid UTF-8
        break;
      }
      piece = escaped;
    }
    if (!write_all(r.fd, piece.data(), piece.size())) {
      error = errno ? errno : EIO;
      break;
    }
  }
  if (!error && fsync(r.fd) != 0) error = errno;
  if (close(std::exchange(r.fd, -1)) != 0 && !error) error = errno;
  if (!error && rename(r.temp.c_str(), r.path.c_str()) != 0) error = errno;
  if (error) {
    unlink(r.temp.c_str());
    return failure("cannot write " + r.path, error);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = open(config->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

// The rest of the last replacement, running on its own thread.
struct Flusher {
  std::thread thread;
  std::string error;  // of the last one, once it has ended

  // Waits for the running one; gives its failure, if any.
  std::string settle() {
    if (thread.joinable()) thread.join();
    return std::exchange(error, {});
  }
  void start(std::unique_ptr<Replacement> r) {
    thread = std::thread([this, r = std::move(r)] { error = finish(*r); });
  }
  ~Flusher() { settle(); }  // the process ends only with the last text in place
};

Flusher flusher;

// Replaces the file; empty on success, else why it failed (the old file is
// then untouched). Answers once the file's room is taken; `wait`, or a
// failure of the last one, or a disk that cannot reserve room makes the whole
// replacement first.
std::string replace_file(std::unique_ptr<Replacement> r, bool wait) {
  const bool last_failed = !flusher.settle().empty();
  if (auto error = open_temp(*r); !error.empty()) return error;
  if (wait || last_failed || !r->reserved) return finish(*r);
  flusher.start(std::move(r));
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

// The first argument, a string or a list of strings, as UTF-8 pieces; none
// when it is anything else.
std::optional<std::vector<Utf8>> text_argument(GPtrArray* args) {
  if (args->len < 1) return std::nullopt;
  auto* value = static_cast<JSCValue*>(args->pdata[0]);
  std::vector<Utf8> pieces;
  if (jsc_value_is_string(value)) {
    pieces.emplace_back(value);
    return pieces;
  }
  if (!jsc_value_is_array(value)) return std::nullopt;
  JSCValue* length_value = jsc_value_object_get_property(value, "length");
  const guint length = static_cast<guint>(jsc_value_to_double(length_value));
  g_object_unref(length_value);
  pieces.reserve(length);
  for (guint i = 0; i < length; ++i) {
    JSCValue* piece = jsc_value_object_get_property_at_index(value, i);
    const bool text = jsc_value_is_string(piece);
    if (text) pieces.emplace_back(piece);
    g_object_unref(piece);
    if (!text) return std::nullopt;
  }
  return pieces;
}

JSCValue* store_read(GPtrArray*, gpointer) {
  JSCContext* context = jsc_context_get_current();
  flusher.settle();
  gchar* data = nullptr;
  gsize size = 0;
  GError* e = nullptr;
  if (!g_file_get_contents(state_path().c_str(), &data, &size, &e)) {
    const bool missing = g_error_matches(e, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    const std::string message = e->message;
    g_error_free(e);
    read_failed = !missing;
    return missing ? jsc_value_new_null(context) : thrown(message);
  }
  read_failed = false;
  GBytes* bytes = g_bytes_new_take(data, size);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

JSCValue* store_write(GPtrArray* args, gpointer) {
  if (read_failed) return thrown("the stored state could not be read and is left as it is");
  auto text = text_argument(args);
  if (!text) return thrown("write needs a text or a list of texts");
  auto r = std::make_unique<Replacement>(state_path(), std::move(*text));
  // Escaped while the text is written, off the page's thread.
  r->ascii = true;
  if (auto error = replace_file(std::move(r), false); !error.empty()) return thrown(error);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

JSCValue* store_keep_aside(GPtrArray* args, gpointer) {
  auto text = text_argument(args);
  if (!text || text->size() != 1) return thrown("keepAside needs a text");
  std::string path = config->folder + "/" + config->name + ".unreadable.json";
  std::string error;
  const auto earlier = read_file(path, error);
  if ((earlier && *earlier != text->front().view()) || !error.empty())
    path = config->folder + "/" + config->name + ".unreadable." + std::to_string(g_get_real_time() / 1000) + ".json";
  if (auto failed = replace_file(std::make_unique<Replacement>(path, std::move(*text)), true); !failed.empty())
    return thrown(failed);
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
