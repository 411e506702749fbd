// Loaded by WebKit into its web process: gives the application's own page a
// store for its state in a file of the application's data folder, outside the
// web view's 5 MB local-storage quota. Calls are synchronous, like local
// storage, so the page can read its state before drawing anything and learn
// at once whether a save was written.
//
// In the main frame of the application's own documents only, the page gets
// `__quorvaStore` with:
//   read()           the stored text, or null when nothing is stored yet;
//                    throws when the file is there but cannot be read. A file
//                    in UTF-16 with a byte-order mark is read as such; one
//                    that is not text in a certain encoding is kept aside
//                    byte for byte (as keepAside does) and read throws an
//                    error named "StoredStateKeptAside"; the next write then
//                    replaces it.
//   write(text)      replaces the stored text atomically; true, or throws.
//                    The text may come as a list of texts written one after
//                    another, each converted on its own. Characters beyond
//                    ASCII are stored as JSON escapes (the same text to
//                    JSON.parse), which the page reads back much faster.
//   flush()          waits until the last write is on disk; true, or throws
//                    with why it failed
//   keepAside(text)  keeps an unreadable text in a file of its own; a time is
//                    added to the name when an earlier copy of another text is
//                    already kept; true, or throws
//   watch(callback)  callback(message) hears of a write that answered true
//                    and failed later, as soon as that is known
// Texts are stored whole, a lone surrogate included (as the three bytes UTF-8
// would give its number, or as its JSON escape).
//
// A write goes to a fresh file in the same folder, flushed to disk, then
// renamed over the old one: a crash or power loss at any point leaves the
// last complete text. The new file and its room on disk are taken at once, so
// a full or refused disk fails the call; writing, flushing and renaming, the
// slow part, follow on a thread of their own, and every later call (and the
// end of the process) waits for them first. Should that part fail, the
// watcher hears of it; without one, the next write fails with it. The write
// after a failure is made whole before it answers.
//
// Fresh files that an interrupted write left behind are cleared when the
// state is read; one holding a complete text newer than the state is kept
// aside as "<name>.interrupted.<time>.json", never read in its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/gtk/page_store_text.hpp"

namespace {

using namespace quorva::page_store;

struct StoreConfig {
  std::string folder;  // where the state's files live
  std::string name;    // the state's file name without ".json"
  std::string origin;  // the application's own origin, "scheme://host"
};

StoreConfig* config = nullptr;
// A stored file that exists but could not be read is never written over.
bool read_failed = false;
// The page's callback for failures found after a write answered.
JSCValue* watcher = nullptr;

std::string state_path() { return config->folder + "/" + config->name + ".json"; }
std::string now_ms() { return std::to_string(g_get_real_time() / 1000); }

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

// A text as bytes: a page's string as UTF-8, or bytes of our own.
struct Text {
  GBytes* bytes = nullptr;
  std::string own;
  explicit Text(GBytes* b) : bytes(b) {}
  explicit Text(std::string b) : own(std::move(b)) {}
  Text(Text&& other) noexcept : bytes(std::exchange(other.bytes, nullptr)), own(std::move(other.own)) {}
  Text(const Text&) = delete;
  ~Text() {
    if (bytes) g_bytes_unref(bytes);
  }
  std::string_view view() const {
    if (!bytes) return own;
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
  std::vector<Text> texts;
  std::vector<std::string_view> pieces;
  bool ascii = false;  // written as ASCII JSON (see append_ascii_json)
  std::string temp;
  int fd = -1;
  bool reserved = false;  // the file's room on disk is taken

  Replacement(std::string p, std::vector<Text> t) : path(std::move(p)), texts(std::move(t)) {
    for (const Text& text : texts) pieces.push_back(text.view());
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

gboolean report_late_failure(gpointer generation);

// The rest of the last replacement, running on its own thread.
struct Flusher {
  std::thread thread;
  std::string error;       // of the last one, once it has ended and until it is reported
  unsigned generation = 0;  // of the last one started
  bool failed = false;      // the last one failed: the next is made whole

  void wait() {
    if (thread.joinable()) thread.join();
  }
  // Waits for the running one; gives its failure, if any, and forgets it.
  std::string settle() {
    wait();
    return std::exchange(error, {});
  }
  void start(std::unique_ptr<Replacement> r) {
    const unsigned g = ++generation;
    thread = std::thread([this, g, r = std::move(r)] {
      error = finish(*r);
      failed = !error.empty();
      if (failed) g_idle_add(report_late_failure, GUINT_TO_POINTER(g));
    });
  }
  ~Flusher() { wait(); }  // the process ends only with the last text in place
};

Flusher flusher;

// On the page's thread, once a write that answered has failed: the watcher
// hears of it, unless a later call has already reported it.
gboolean report_late_failure(gpointer generation) {
  if (GPOINTER_TO_UINT(generation) != flusher.generation || !watcher) return G_SOURCE_REMOVE;
  const std::string error = flusher.settle();
  if (error.empty()) return G_SOURCE_REMOVE;
  JSCValue* result = jsc_value_function_call(watcher, G_TYPE_STRING, error.c_str(), G_TYPE_NONE);
  if (result) g_object_unref(result);
  // Whatever the callback threw stays with it.
  jsc_context_clear_exception(jsc_value_get_context(watcher));
  return G_SOURCE_REMOVE;
}

// Replaces the file; empty on success, else why it failed (the old file is
// then untouched). Answers once the file's room is taken; `wait`, a failure
// of the last one, or a disk that cannot reserve room makes the whole
// replacement first.
std::string replace_file(std::unique_ptr<Replacement> r, bool wait) {
  flusher.wait();
  if (auto error = open_temp(*r); !error.empty()) return error;
  if (wait || flusher.failed || !r->reserved) {
    auto error = finish(*r);
    // Only the state's own writes tell whether the next one is made whole.
    if (!wait) flusher.failed = !error.empty();
    return error;
  }
  flusher.start(std::move(r));
  return {};
}

// The file's bytes; none when it does not exist; `error` says why else.
std::optional<std::string> read_file(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (errno != ENOENT) error = failure("cannot read " + path, errno);
    if (fd >= 0) close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) bytes.resize(done + 65536);  // grown since, or a file without a size
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = failure("cannot read " + path, errno);
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(done);
  return bytes;
}

// Keeps `text` aside, beside the state, as it is; why it failed, if it did.
std::string keep_aside(Text text) {
  std::string path = config->folder + "/" + config->name + ".unreadable.json";
  std::string error;
  const auto earlier = read_file(path, error);
  if ((earlier && *earlier != text.view()) || !error.empty())
    path = config->folder + "/" + config->name + ".unreadable." + now_ms() + ".json";
  std::vector<Text> texts;
  texts.push_back(std::move(text));
  return replace_file(std::make_unique<Replacement>(path, std::move(texts)), true);
}

// Whether a fresh file holds a whole text: it was sized for the text before
// it was written, so an unfinished one ends in the zeros of its unused room.
bool holds_whole_text(const std::string& path) {
  GMappedFile* file = g_mapped_file_new(path.c_str(), FALSE, nullptr);
  if (!file) return false;
  const std::string_view bytes(g_mapped_file_get_contents(file), g_mapped_file_get_length(file));
  const bool whole = bytes.ends_with('}') && bytes.find('\0') == std::string_view::npos;
  g_mapped_file_unref(file);
  return whole;
}

bool newer_than(const struct stat& a, const std::string& path) {
  struct stat b {};
  if (stat(path.c_str(), &b) != 0) return true;
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Clears the fresh files ("<file>.XXXXXX") of writes that never finished,
// each as large as its text: on a small disk one would make every later
// write fail. A whole state text newer than the state is kept aside.
void clear_leftovers() {
  GDir* dir = g_dir_open(config->folder.c_str(), 0, nullptr);
  if (!dir) return;
  const std::string state_temp = config->name + ".json.";
  while (const char* entry = g_dir_read_name(dir)) {
    const std::string_view n(entry);
    const auto suffix = n.rfind(".json.");
    if (!n.starts_with(config->name + ".") || suffix == std::string_view::npos || n.size() - suffix != 12) continue;
    const std::string path = config->folder + "/" + entry;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (n.starts_with(state_temp) && n.size() == state_temp.size() + 6 && newer_than(st, state_path()) &&
        holds_whole_text(path)) {
      const std::string kept = config->folder + "/" + config->name + ".interrupted." + now_ms() + ".json";
      if (rename(path.c_str(), kept.c_str()) == 0) continue;
    }
    unlink(path.c_str());
  }
  g_dir_close(dir);
}

JSCValue* thrown(const std::string& message, const char* name = nullptr) {
  JSCContext* context = jsc_context_get_current();
  if (name) jsc_context_throw_with_name(context, name, message.c_str());
  else jsc_context_throw(context, message.c_str());
  return jsc_value_new_undefined(context);
}

// The page's string as bytes, whole: a string with a lone surrogate, which
// the engine's own UTF-8 would cut there, is taken unit by unit (`units` is
// the page's helper that gives them, or null for a string without one).
Text string_text(JSCValue* string, JSCValue* units) {
  JSCValue* list = jsc_value_function_call(units, JSC_TYPE_VALUE, string, G_TYPE_NONE);
  if (list && jsc_value_is_typed_array(list)) {
    gsize count = 0;
    const auto* data = static_cast<const std::uint16_t*>(jsc_value_typed_array_get_data(list, &count));
    Text text(wtf8_from_units(data, count));
    g_object_unref(list);
    return text;
  }
  if (list) g_object_unref(list);
  return Text(jsc_value_to_string_as_bytes(string));
}

// The first argument, a string or a list of strings, as UTF-8 pieces; none
// when it is anything else.
std::optional<std::vector<Text>> text_argument(GPtrArray* args, JSCValue* units) {
  if (args->len < 1) return std::nullopt;
  auto* value = static_cast<JSCValue*>(args->pdata[0]);
  std::vector<Text> pieces;
  if (jsc_value_is_string(value)) {
    pieces.push_back(string_text(value, units));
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
    if (text) pieces.push_back(string_text(piece, units));
    g_object_unref(piece);
    if (!text) return std::nullopt;
  }
  return pieces;
}

JSCValue* store_read(GPtrArray*, gpointer) {
  JSCContext* context = jsc_context_get_current();
  flusher.wait();
  clear_leftovers();
  std::string error;
  auto bytes = read_file(state_path(), error);
  read_failed = !error.empty();
  if (read_failed) return thrown(error);
  if (!bytes) return jsc_value_new_null(context);
  if (!to_stored_text(*bytes)) {
    // Not text the page could read: kept as it is, then written over.
    if (auto failed = keep_aside(Text(std::move(*bytes))); !failed.empty()) {
      read_failed = true;
      return thrown(failed);
    }
    return thrown("the stored state is not text and was kept aside", "StoredStateKeptAside");
  }
  auto* owned = new std::string(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, data);
  g_bytes_unref(data);
  return value;
}

JSCValue* store_write(GPtrArray* args, gpointer units) {
  if (read_failed) return thrown("the stored state could not be read and is left as it is");
  auto text = text_argument(args, static_cast<JSCValue*>(units));
  if (!text) return thrown("write needs a text or a list of texts");
  if (auto earlier = flusher.settle(); !earlier.empty()) return thrown("the last save was not written: " + earlier);
  auto r = std::make_unique<Replacement>(state_path(), std::move(*text));
  // Escaped while the text is written, off the page's thread.
  r->ascii = true;
  if (auto error = replace_file(std::move(r), false); !error.empty()) return thrown(error);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

JSCValue* store_flush(GPtrArray*, gpointer) {
  if (auto error = flusher.settle(); !error.empty()) return thrown(error);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

JSCValue* store_keep_aside(GPtrArray* args, gpointer units) {
  auto text = text_argument(args, static_cast<JSCValue*>(units));
  if (!text || text->size() != 1) return thrown("keepAside needs a text");
  if (auto failed = keep_aside(std::move(text->front())); !failed.empty()) return thrown(failed);
  return jsc_value_new_boolean(jsc_context_get_current(), TRUE);
}

JSCValue* store_watch(GPtrArray* args, gpointer) {
  auto* callback = args->len ? static_cast<JSCValue*>(args->pdata[0]) : nullptr;
  if (!callback || !jsc_value_is_function(callback)) return thrown("watch needs a function");
  if (watcher) g_object_unref(watcher);
  watcher = JSC_VALUE(g_object_ref(callback));
  return jsc_value_new_undefined(jsc_context_get_current());
}

void add_function(JSCContext* context, JSCValue* object, const char* name, GCallback callback,
                  JSCValue* data = nullptr) {
  JSCValue* fn = jsc_value_new_function_variadic(context, name, callback, data ? g_object_ref(data) : nullptr,
                                                 data ? g_object_unref : nullptr, JSC_TYPE_VALUE);
  jsc_value_object_define_property_data(object, name, JSCValuePropertyFlags(0), fn);
  g_object_unref(fn);
}

bool is_own_document(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  const std::string_view u = uri ? uri : "";
  return u.starts_with(config->origin + "/");
}

// The code units of a string with a lone surrogate; null for any other.
constexpr const char* units_helper =
    "(s) => { if (s.isWellFormed()) return null;"
    " const u = new Uint16Array(s.length); for (let i = 0; i < s.length; i++) u[i] = s.charCodeAt(i); return u; }";

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !is_own_document(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // A new document: the last one's watcher is gone with it.
  if (watcher) g_object_unref(std::exchange(watcher, nullptr));
  JSCValue* units = jsc_context_evaluate(context, units_helper, -1);
  JSCValue* store = jsc_value_new_object(context, nullptr, nullptr);
  add_function(context, store, "read", G_CALLBACK(store_read));
  add_function(context, store, "write", G_CALLBACK(store_write), units);
  add_function(context, store, "flush", G_CALLBACK(store_flush));
  add_function(context, store, "keepAside", G_CALLBACK(store_keep_aside), units);
  add_function(context, store, "watch", G_CALLBACK(store_watch));
  g_object_unref(units);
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
