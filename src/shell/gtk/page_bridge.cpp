/*
 * Receives the page's command messages on the quorva channel and answers each through its script
 * reply. on_message checks the message's shape and the per-view key, reads the arguments as bytes
 * or as JSON text, and hands them to dispatch. dispatch handles the page's own work note itself
 * and routes every other command to the CommandRouter with the caller's local flag and labels.
 * Large argument texts are parsed on a runtime worker and routed back on the main thread; large
 * answers are parked for the page to fetch. Each reply is held through a shared pointer, so its
 * promise is settled once and released on the main thread.
 */
#include "shell/gtk/page_bridge.hpp"

#include <memory>
#include <optional>
#include <random>

#include "runtime/runtime.hpp"
#include "shell/embedded_scripts.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/transfers.hpp"

namespace quorva::shell::gtk {
namespace {

// Key under which attach_page_bridge stores a shared_ptr<PageWork> on the content manager, read
// back by page_work_of.
constexpr const char* page_work_key = "quorva-page-work";

// One per content manager, owned by the signal closure; it is copied whole when large arguments go
// to a worker.
struct BridgeData {
  std::shared_ptr<const CommandRouter> router;
  std::string key;
  std::string window;
  std::string webview;
  std::shared_ptr<PageWork> work;  // also held by the content manager, for page_work_of
};

// The pending page promise; released on the main thread whichever thread lets go last.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  // Set on the main thread by the first answer; later answers are dropped, and the deleter sends
  // its fallback error only while this stays false.
  bool answered = false;
};

std::shared_ptr<PendingReply> hold(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The reply and its JavaScript context each get a reference of their own, released together in
  // the deleter.
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
  return std::shared_ptr<PendingReply>(pending, [](PendingReply* p) {
    // The last copy of the pointer may drop on a worker; the release is posted so the WebKit
    // objects are touched only on the main thread.
    post_to_main([p] {
      // A call that was never answered still settles the page's promise, with an error.
      if (!p->answered) webkit_script_message_reply_return_error_message(p->reply, "call dropped");
      webkit_script_message_reply_unref(p->reply);
      g_object_unref(p->context);
      delete p;
    });
  });
}

// The result goes back as its JSON text, a plain string the page parses
// itself: turning a large reply into script values here would hold up the
// main thread. A large one is parked, and the page fetches it ({parked: url}).
Resolver resolver_for(std::shared_ptr<PendingReply> pending, std::string webview) {
  return [pending = std::move(pending), webview = std::move(webview)](CommandAnswer answer) {
    std::string parked;
    // Parking happens on the answering thread, before posting; only successes over
    // inline_argument_bytes are parked, so errors always go inline.
    if (answer.ok && answer.text.size() > inline_argument_bytes) parked = park_for_page(std::move(answer.text), webview);
    post_to_main([pending, answer = std::move(answer), parked = std::move(parked)]() mutable {
      if (pending->answered) return;
      pending->answered = true;
      if (!answer.ok) {
        webkit_script_message_reply_return_error_message(pending->reply, answer.text.c_str());
        return;
      }
      if (!parked.empty()) {
        JSCValue* value = jsc_value_new_object(pending->context, nullptr, nullptr);
        JSCValue* url = jsc_value_new_string(pending->context, parked.c_str());
        jsc_value_object_set_property(value, "parked", url);
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(url);
        g_object_unref(value);
        return;
      }
      // The text moves to the heap and the GBytes takes it over; its free function deletes the
      // string once the bytes are let go.
      auto* text = new std::string(std::move(answer.text));
      GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                                 [](gpointer p) { delete static_cast<std::string*>(p); }, text);
      JSCValue* value = jsc_value_new_string_from_bytes(pending->context, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    });
  };
}

// A string property exactly as sent: none when it is missing, not a string,
// or holds a NUL (which a C string would silently cut off).
std::optional<std::string> exact_string(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(v)) {
    // Read as bytes with an explicit size, so an embedded NUL stays visible to the check below
    // instead of ending the text.
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string_view view(data ? data : "", size);
    if (view.find('\0') == std::string_view::npos) text.emplace(view);
    g_bytes_unref(bytes);
  }
  g_object_unref(v);
  return text;
}

// Compares in time independent of where the texts differ.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Each byte's XOR is ORed into diff, so the loop always runs the whole length whatever the first
  // mismatch; unequal lengths or an empty text fail before it.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The bytes of a typed array or array buffer; none for anything else.
std::optional<std::vector<std::uint8_t>> bytes_of(JSCValue* value) {
  // Either kind is copied into a vector the payload owns, independent of the JavaScript object.
  if (jsc_value_is_typed_array(value)) {
    gsize length = 0;
    auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(value, &length));
    const gsize size = jsc_value_typed_array_get_size(value);
    return std::vector<std::uint8_t>(data, data + size);
  }
  if (jsc_value_is_array_buffer(value)) {
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(value, &size));
    return std::vector<std::uint8_t>(data, data + size);
  }
  return std::nullopt;
}

// A parse failure becomes an invalid-args error carrying the parser's message; no exception leaves
// this function.
Result<Payload> parse_arguments(const std::string& text) {
  try {
    return Payload(nlohmann::json::parse(text));
  } catch (const std::exception& e) {
    return make_error(std::string("invalid args: the arguments are not valid JSON (") + e.what() + ")");
  }
}

void dispatch(const BridgeData& bridge, std::string command, Payload payload, bool local, Resolver resolver) {
  // The page's note on its work is for the window, not a command to route.
  if (local && command == page_work_command && !bridge.router->closed()) {
    const auto* args = std::get_if<nlohmann::json>(&payload);
    // A byte payload is not JSON, so it is refused here and never reaches PageWork.
    const auto noted = args ? bridge.work->note(*args) : Result<void>(make_error("invalid args: the note must come as JSON text"));
    // Success answers with the JSON text null.
    resolver(noted ? CommandAnswer::value("null") : CommandAnswer::failure(noted.error()));
    return;
  }
  // The router decides what the call may do from the local flag and the window and webview labels.
  const permissions::Caller caller{local, bridge.window, bridge.webview};
  bridge.router->dispatch(std::move(command), std::move(payload), caller, std::move(resolver));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto* bridge = static_cast<const BridgeData*>(user_data);
  // The resolver is made first, so every return below, and a call dropped later, still settles the
  // promise.
  Resolver resolver = resolver_for(hold(reply, jsc_value_get_context(message)), bridge->webview);
  if (!jsc_value_is_object(message)) {
    resolver(CommandAnswer::failure("invalid command message"));
    return TRUE;
  }
  auto command = exact_string(message, "cmd");
  if (!command) {
    resolver(CommandAnswer::failure("invalid command message: the command name must be a text without NUL"));
    return TRUE;
  }
  const auto key = exact_string(message, "key");
  // Local only when a key string is present and matches this bridge's key byte for byte.
  const bool local = key && same_key(*key, bridge->key);
  if (!local || bridge->router->closed()) {
    // Refused whatever it carries: its arguments are never read.
    dispatch(*bridge, std::move(*command), nlohmann::json(nullptr), local, std::move(resolver));
    return TRUE;
  }

  JSCValue* bytes_value = jsc_value_object_get_property(message, "bytes");
  auto bytes = bytes_of(bytes_value);
  g_object_unref(bytes_value);
  // Binary arguments, a typed array or ArrayBuffer under bytes, are taken before any json field.
  if (bytes) {
    dispatch(*bridge, std::move(*command), std::move(*bytes), true, std::move(resolver));
    return TRUE;
  }
  JSCValue* json_value = jsc_value_object_get_property(message, "json");
  std::string text;
  if (jsc_value_is_string(json_value)) {
    GBytes* b = jsc_value_to_string_as_bytes(json_value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(b, &size));
    text.assign(data ? data : "", size);
    g_bytes_unref(b);
  } else if (jsc_value_is_undefined(json_value)) {
    text = "{}";
  }
  g_object_unref(json_value);
  if (text.empty()) {
    resolver(CommandAnswer::failure("invalid args: the arguments must come as JSON text"));
    return TRUE;
  }

  // Small texts are parsed right here on the main thread and routed at once.
  if (text.size() <= inline_argument_bytes) {
    auto payload = parse_arguments(text);
    if (!payload) {
      resolver(CommandAnswer::failure(payload.error()));
      return TRUE;
    }
    dispatch(*bridge, std::move(*command), std::move(payload).value(), true, std::move(resolver));
    return TRUE;
  }
  // Large arguments are parsed on a worker; the call is routed on the main thread once they are read.
  runtime::Runtime::global().spawn([bridge = *bridge, command = std::move(*command), text = std::move(text),
                                    resolver = std::move(resolver)]() mutable {
    auto payload = parse_arguments(text);
    // Frees the argument text now, while only the parsed payload travels on.
    std::string().swap(text);
    // A parse failure answers straight from the worker; the resolver itself posts the reply to the
    // main thread.
    if (!payload) return resolver(CommandAnswer::failure(payload.error()));
    post_to_main([bridge = std::move(bridge), command = std::move(command), payload = std::move(payload).value(),
                  resolver = std::move(resolver)]() mutable {
      dispatch(bridge, std::move(command), std::move(payload), true, std::move(resolver));
    });
  });
  return TRUE;
}

}  // namespace

// Eight 32-bit draws from std::random_device, each written as eight hex digits lowest nibble
// first: a 64-character key.
std::string make_bridge_key() {
  std::random_device device;
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 8; ++i) {
    const unsigned word = device();
    for (int shift = 0; shift < 32; shift += 4) key += hex[(word >> shift) & 0xf];
  }
  return key;
}

std::string bridge_script(const std::string& key) {
  std::string script(embedded::bridge_script);
  const std::string placeholder = "@QUORVA_BRIDGE_KEY@";
  // Only the first occurrence of the placeholder is replaced with the key.
  script.replace(script.find(placeholder), placeholder.size(), key);
  return script;
}

void attach_page_bridge(WebKitUserContentManager* manager, std::shared_ptr<const CommandRouter> router,
                        std::string key, std::string window_label, std::string webview_label) {
  // The PageWork is shared: the manager's data keeps it for page_work_of, BridgeData for the
  // page's notes.
  auto work = std::make_shared<PageWork>();
  g_object_set_data_full(G_OBJECT(manager), page_work_key, new std::shared_ptr<PageWork>(work),
                         [](gpointer p) { delete static_cast<std::shared_ptr<PageWork>*>(p); });
  auto* data = new BridgeData{std::move(router), std::move(key), std::move(window_label), std::move(webview_label),
                              std::move(work)};
  // Registered with replies in the default script world, the one the pages' own scripts run in.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "quorva", nullptr);
  // The BridgeData is deleted by the closure's destroy notify when the handler is disconnected or
  // the manager is finalized.
  g_signal_connect_data(manager, "script-message-with-reply-received::quorva", G_CALLBACK(on_message), data,
                        [](gpointer p, GClosure*) { delete static_cast<BridgeData*>(p); }, GConnectFlags{});
}

PageWork& page_work_of(WebKitWebView* view) {
  auto* work = static_cast<std::shared_ptr<PageWork>*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_user_content_manager(view)), page_work_key));
  // Shared by every view without the bridge.
  static PageWork none;  // a view without the bridge: its page says nothing
  return work ? **work : none;
}

}  // namespace quorva::shell::gtk
