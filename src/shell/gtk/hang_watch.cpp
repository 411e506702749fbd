#include "shell/gtk/hang_watch.hpp"

#include <chrono>
#include <string>

#include "shell/gtk/notices.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/page_recovery.hpp"

namespace quorva::shell::gtk {
namespace {

constexpr guint probe_every_ms = 1000;
// A page busy this long without a break is hung for the user too.
constexpr std::chrono::seconds unanswered_for{4};

constexpr const char* hung_text = "Das Dashboard reagiert nicht mehr. Eine eingebettete Seite blockiert es vielleicht.";
constexpr const char* restart_button = "Dashboard neu starten";
// The page said it is in the middle of something: a restart loses that.
constexpr const char* working_text = "Das Dashboard reagiert nicht mehr, es arbeitet vielleicht noch.";
constexpr const char* restart_anyway_button = "Trotzdem neu starten";

// The probe runs in a script world of its own: nothing of the page's is touched.
constexpr const char* probe_world = "quorva-hang-watch";

struct Watch {
  WebKitWebView* view;
  guint timer = 0;
  unsigned sent = 0;      // the last probe sent
  unsigned answered = 0;  // the last probe answered
  std::chrono::steady_clock::time_point sent_at{};
  std::string offered{};     // the text of the offer that shows; "" when none does
  bool dialog_seen = false;  // a dialog of the page has opened since the last look
  bool waiting_said = false;
  bool gone = false;  // the view is being destroyed: nothing of it is touched any more

  void take_back_offer() {
    if (offered.empty()) return;
    offered.clear();
    hide_offer(view);
  }
};

Watch* watch_of(GObject* view) { return static_cast<Watch*>(g_object_get_data(view, "quorva-hang-watch")); }

// The page waits for the user, not hung, while a dialog of its own is open:
// alert, confirm and prompt (and a login) are drawn inside the web view; the
// print dialog and the file chooser are windows over ours, modal.
bool a_dialog_of_the_page_shows(WebKitWebView* view) {
  bool shows = false;
  gtk_container_forall(
      GTK_CONTAINER(view), [](GtkWidget* child, gpointer shows) {
        if (gtk_widget_get_visible(child)) *static_cast<bool*>(shows) = true;
      },
      &shows);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w && !shows; w = w->next) {
    auto* other = GTK_WINDOW(w->data);
    shows = gtk_window_get_transient_for(other) == GTK_WINDOW(window) && gtk_window_get_modal(other) &&
            gtk_widget_get_visible(GTK_WIDGET(other));
  }
  g_list_free(all);
  return shows;
}

void answered(GObject* view, GAsyncResult* result, gpointer probe) {
  // An error (the process ended, the page changed) is an answer too: the crash handling takes over.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  Watch* w = watch_of(view);
  if (!w || w->gone || GPOINTER_TO_UINT(probe) != w->sent) return;
  w->answered = w->sent;
  w->waiting_said = false;  // the page went on: a dialog after this is another one
  if (!w->offered.empty()) {
    g_printerr("page: the web process answers again\n");
    w->take_back_offer();
  }
}

void restart(Watch* w) {
  w->offered.clear();
  w->answered = w->sent;  // the old process's probe is gone with it
  restart_dashboard(w->view);
}

// The offer to start the page again, naming what the page said it is in the middle of.
void offer_restart(Watch* w) {
  const std::string lost = lost_on_restart([&] {
    std::vector<std::string> labels = page_work_of(w->view).labels();
    for (std::string& label : labels) label = shown_name(label);
    return labels;
  }());
  const std::string text = lost.empty() ? hung_text : std::string(working_text) + " " + lost;
  if (text == w->offered) return;
  if (w->offered.empty())
    g_printerr("page: the web process has not answered for %lld s\n", static_cast<long long>(unanswered_for.count()));
  w->offered = text;
  show_offer(w->view, text, lost.empty() ? restart_button : restart_anyway_button, [view = w->view] {
    if (Watch* w = watch_of(G_OBJECT(view))) restart(w);
  });
}

gboolean probe(gpointer data) {
  auto* w = static_cast<Watch*>(data);
  WebKitWebView* view = w->view;
  if (!gtk_widget_get_visible(GTK_WIDGET(view))) return G_SOURCE_CONTINUE;  // the plain message shows
  const auto now = std::chrono::steady_clock::now();
  const bool dialog = a_dialog_of_the_page_shows(view);
  if (!dialog && w->dialog_seen) {  // the page's time starts again once its dialog has gone
    w->dialog_seen = false;
    w->waiting_said = false;
    w->sent_at = now;
  }
  if (w->answered == w->sent) {
    w->sent_at = now;
    webkit_web_view_evaluate_javascript(view, "0", -1, probe_world, nullptr, nullptr, answered,
                                        GUINT_TO_POINTER(++w->sent));
  } else if (dialog) {
    w->dialog_seen = true;
    w->take_back_offer();
    if (!w->waiting_said && now - w->sent_at >= unanswered_for) {
      w->waiting_said = true;
      g_printerr("page: the page waits for its dialog\n");
    }
  } else if (now - w->sent_at >= unanswered_for) {
    offer_restart(w);  // also when it shows: what the page is in the middle of may have changed
  }
  return G_SOURCE_CONTINUE;
}

// A dialog that opens and closes between two looks still held the page up;
// and a page that opens one runs: no restart button stands over it.
// (The signals of a script dialog, the print dialog and the file chooser alike.)
gboolean on_dialog(WebKitWebView* view, gpointer, gpointer) {
  if (Watch* w = watch_of(G_OBJECT(view)); w && !w->gone) {
    w->dialog_seen = true;
    w->take_back_offer();
  }
  return FALSE;  // the web view shows it as usual
}

// A new document: what the old one was in the middle of has ended with it.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) page_work_of(view).clear();
}

}  // namespace

void watch_for_hangs(WebKitWebView* view) {
  auto* w = new Watch{view};
  g_object_set_data_full(G_OBJECT(view), "quorva-hang-watch", w, [](gpointer p) {
    auto* w = static_cast<Watch*>(p);
    if (w->timer) g_source_remove(w->timer);
    delete w;
  });
  w->timer = g_timeout_add(probe_every_ms, probe, w);
  for (const char* dialog : {"script-dialog", "print", "run-file-chooser"})
    g_signal_connect(view, dialog, G_CALLBACK(on_dialog), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // The window takes the view and its notices with it: a probe that ends
  // after that (its answer comes as the view goes) finds nothing to change.
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* v, gpointer) {
                     Watch* w = watch_of(G_OBJECT(v));
                     if (!w) return;
                     w->gone = true;
                     if (w->timer) g_source_remove(w->timer);
                     w->timer = 0;
                   }),
                   nullptr);
}

}  // namespace quorva::shell::gtk
