#include "shell/gtk/close_guard.hpp"

#include <chrono>
#include <utility>

namespace quorva::shell::gtk {
namespace {

// A page that has not answered by then is taken as hung: the window closes.
constexpr std::chrono::seconds answer_within{5};

// The page's own answer (state.js); a page without it has nothing to keep.
constexpr const char* ask_page = "return typeof saveBeforeClose === 'function' ? saveBeforeClose() : true;";

struct CloseGuard {
  GtkWindow* window;
  WebKitWebView* view;
  GCancellable* asking = nullptr;  // while the page is asked
  guint deadline = 0;
  bool may_close = false;

  ~CloseGuard() { stop_asking(); }
  void stop_asking() {
    if (deadline) g_source_remove(std::exchange(deadline, 0));
    if (asking) {
      g_cancellable_cancel(asking);
      g_object_unref(std::exchange(asking, nullptr));
    }
  }
  void close() {
    stop_asking();
    may_close = true;
    gtk_window_close(window);
  }
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // Cancelled: the deadline has closed the window, and the guard may be gone with it.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  auto* guard = static_cast<CloseGuard*>(data);
  // An error (the web process ended, another document) says nothing is kept open.
  const bool keep_open = value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) {
    g_printerr("window: the page could not be asked before closing: %s\n", error->message);
    g_error_free(error);
  }
  if (!keep_open) return guard->close();
  g_printerr("window: the last save failed; the window stays open to say so\n");
  guard->stop_asking();
}

gboolean on_deadline(gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  guard->deadline = 0;
  g_printerr("window: the page did not answer within %lld s; closing\n",
             static_cast<long long>(answer_within.count()));
  guard->close();
  return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* guard = static_cast<CloseGuard*>(data);
  if (guard->may_close) return FALSE;
  if (guard->asking) return TRUE;  // a repeated request waits for the same answer
  guard->asking = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(guard->view, ask_page, -1, nullptr, nullptr, nullptr, guard->asking,
                                                 on_answer, guard);
  guard->deadline = g_timeout_add_seconds(static_cast<guint>(answer_within.count()), on_deadline, guard);
  return TRUE;
}

}  // namespace

void save_before_closing(GtkWindow* window, WebKitWebView* view) {
  auto* guard = new CloseGuard{window, view};
  g_object_set_data_full(G_OBJECT(window), "quorva-close-guard", guard,
                         [](gpointer p) { delete static_cast<CloseGuard*>(p); });
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), guard);
}

}  // namespace quorva::shell::gtk
