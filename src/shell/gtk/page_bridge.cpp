#include "shell/gtk/page_bridge.hpp"

#include <memory>
#include <random>

#include "shell/embedded_scripts.hpp"
#include "shell/gtk/main_thread.hpp"

namespace quorva::shell::gtk {
namespace {

struct BridgeData {
  const CommandRouter* router;
  std::string key;
  std::string window;
  std::string webview;
};

// The pending page promise; released on the main thread whichever thread lets go last.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;
};

std::shared_ptr<PendingReply> hold(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
  return std::shared_ptr<PendingReply>(pending, [](PendingReply* p) {
    post_to_main([p] {
      if (!p->answered) webkit_script_message_reply_return_error_message(p->reply, "call dropped");
      webkit_script_message_reply_unref(p->reply);
      g_object_unref(p->context);
      delete p;
    });
  });
}

Resolver resolver_for(std::shared_ptr<PendingReply> pending) {
  return [pending = std::move(pending)](CommandAnswer answer) {
    post_to_main([pending, answer = std::move(answer)] {
      if (pending->answered) return;
      pending->answered = true;
      if (answer.ok) {
        JSCValue* value = jsc_value_new_from_json(pending->context, answer.text.c_str());
        if (!value) value = jsc_value_new_null(pending->context);
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(pending->reply, answer.text.c_str());
      }
    });
  };
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    text = s;
    g_free(s);
  }
  g_object_unref(v);
  return text;
}

Payload payload_of(JSCValue* args) {
  if (jsc_value_is_typed_array(args)) {
    gsize length = 0;
    auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(args, &length));
    const gsize bytes = jsc_value_typed_array_get_size(args);
    return std::vector<std::uint8_t>(data, data + bytes);
  }
  if (jsc_value_is_array_buffer(args)) {
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(args, &size));
    return std::vector<std::uint8_t>(data, data + size);
  }
  char* json = jsc_value_to_json(args, 0);
  if (!json) return nlohmann::json(nullptr);
  auto parsed = nlohmann::json::parse(json, nullptr, false);
  g_free(json);
  return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto* bridge = static_cast<const BridgeData*>(user_data);
  Resolver resolver = resolver_for(hold(reply, jsc_value_get_context(message)));
  if (!jsc_value_is_object(message)) {
    resolver(CommandAnswer::failure("invalid command message"));
    return TRUE;
  }
  std::string command = string_property(message, "cmd");
  const bool local = !bridge->key.empty() && string_property(message, "key") == bridge->key;
  JSCValue* args = jsc_value_object_get_property(message, "args");
  Payload payload = payload_of(args);
  g_object_unref(args);

  const CallOrigin origin{local, bridge->window, bridge->webview};
  bridge->router->dispatch(std::move(command), std::move(payload), origin, std::move(resolver));
  return TRUE;
}

}  // namespace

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
  script.replace(script.find(placeholder), placeholder.size(), key);
  return script;
}

void attach_page_bridge(WebKitUserContentManager* manager, const CommandRouter& router, std::string key,
                        std::string window_label, std::string webview_label) {
  auto* data = new BridgeData{&router, std::move(key), std::move(window_label), std::move(webview_label)};
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "quorva", nullptr);
  g_signal_connect_data(manager, "script-message-with-reply-received::quorva", G_CALLBACK(on_message), data,
                        [](gpointer p, GClosure*) { delete static_cast<BridgeData*>(p); }, GConnectFlags{});
}

}  // namespace quorva::shell::gtk
