#include "shell/gtk/test_access.hpp"

#include <memory>
#include <optional>

namespace quorva::shell::gtk {

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

Result<std::string> evaluate(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout) {
  struct Outcome {
    bool finished = false;
    std::optional<std::string> json;
    std::string error;
  };
  // Shared with the callback: an answer that comes after the timeout must
  // still find its outcome alive, not this function's finished stack frame.
  auto outcome = std::make_shared<Outcome>();
  // The body runs as an async function, so it can await; the result comes back
  // as JSON text, or as "!" and the fault's text while the main area shows
  // the card of a view that threw (routes.js).
  const std::string script = "const value = await (async () => {" + body + "})();"
                             "const fault = document.querySelector('#main [data-fault]');"
                             "return fault ? '!' + fault.getAttribute('data-fault') : JSON.stringify(value);";
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::shared_ptr<Outcome>> held(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome* out = held->get();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          if (jsc_value_is_string(value)) {
            char* s = jsc_value_to_string(value);
            out->json = s;
            g_free(s);
          } else {
            out->json = "null";
          }
          g_object_unref(value);
        } else {
          out->error = error ? error->message : "evaluation failed";
          g_clear_error(&error);
        }
        out->finished = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!spin_until([&] { return outcome->finished; }, timeout)) return make_error("evaluation timed out");
  // A view that threw ends the test at once, naming its error and place,
  // rather than leaving it to wait for a view that never comes.
  if (outcome->json && outcome->json->starts_with('!')) throw ViewFault(outcome->json->substr(1));
  if (outcome->json) return *outcome->json;
  return make_error(outcome->error);
}

}  // namespace quorva::shell::gtk
