#include "shell/gtk/hang_watch.hpp"

#include <chrono>

#include "shell/gtk/notices.hpp"
#include "shell/gtk/page_recovery.hpp"

namespace quorva::shell::gtk {
namespace {

constexpr guint probe_every_ms = 1000;
// A page busy this long without a break is hung for the user too.
constexpr std::chrono::seconds unanswered_for{4};

constexpr const char* hung_text = "Das Dashboard reagiert nicht mehr. Eine eingebettete Seite blockiert es vielleicht.";
constexpr const char* restart_button = "Dashboard neu starten";

// The probe runs in a script world of its own: nothing of the page's is touched.
constexpr const char* probe_world = "quorva-hang-watch";

struct Watch {
  guint timer = 0;
  unsigned sent = 0;      // the last probe sent
  unsigned answered = 0;  // the last probe answered
  std::chrono::steady_clock::time_point sent_at;
  bool offered = false;
};

Watch* watch_of(GObject* view) { return static_cast<Watch*>(g_object_get_data(view, "quorva-hang-watch")); }

void answered(GObject* view, GAsyncResult* result, gpointer probe) {
  // An error (the process ended, the page changed) is an answer too: the crash handling takes over.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  Watch* w = watch_of(view);
  if (!w || GPOINTER_TO_UINT(probe) != w->sent) return;
  w->answered = w->sent;
  if (w->offered) {
    w->offered = false;
    g_printerr("page: the web process answers again\n");
    hide_offer(WEBKIT_WEB_VIEW(view));
  }
}

gboolean probe(gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  Watch* w = watch_of(G_OBJECT(view));
  if (!gtk_widget_get_visible(GTK_WIDGET(view))) return G_SOURCE_CONTINUE;  // the plain message shows
  if (w->answered == w->sent) {
    w->sent_at = std::chrono::steady_clock::now();
    webkit_web_view_evaluate_javascript(view, "0", -1, probe_world, nullptr, nullptr, answered,
                                        GUINT_TO_POINTER(++w->sent));
  } else if (!w->offered && std::chrono::steady_clock::now() - w->sent_at >= unanswered_for) {
    w->offered = true;
    g_printerr("page: the web process has not answered for %lld s\n",
               static_cast<long long>(unanswered_for.count()));
    show_offer(view, hung_text, restart_button, [view] {
      Watch* w = watch_of(G_OBJECT(view));
      w->offered = false;
      w->answered = w->sent;  // the old process's probe is gone with it
      restart_dashboard(view);
    });
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_for_hangs(WebKitWebView* view) {
  auto* w = new Watch();
  g_object_set_data_full(G_OBJECT(view), "quorva-hang-watch", w, [](gpointer p) {
    auto* w = static_cast<Watch*>(p);
    if (w->timer) g_source_remove(w->timer);
    delete w;
  });
  w->timer = g_timeout_add(probe_every_ms, probe, view);
}

}  // namespace quorva::shell::gtk
