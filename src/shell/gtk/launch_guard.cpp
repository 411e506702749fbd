#include "shell/gtk/launch_guard.hpp"

#include <deque>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/app_origin.hpp"
#include "shell/launch_limits.hpp"

namespace quorva::shell::gtk {
namespace {

// Enough to cover the navigations between a click and the download it starts.
constexpr std::size_t remembered_navigations = 64;

struct Guard {
  GestureGate gestures;
  // Downloads of frames of other origins: a few at once, then one a second.
  RateLimit frame_downloads{3, std::chrono::seconds(1)};
  bool burst_reported = false;
  std::deque<std::pair<std::string, bool>> navigations;  // uri, user gesture; newest last
  std::deque<std::string> own_downloads;
};

Guard* guard_of(WebKitWebView* view) {
  return view ? static_cast<Guard*>(g_object_get_data(G_OBJECT(view), "quorva-launch-guard")) : nullptr;
}

gboolean on_input(GtkWidget* widget, GdkEvent*, gpointer) {
  if (Guard* g = guard_of(WEBKIT_WEB_VIEW(widget))) g->gestures.note_input();
  return FALSE;  // the page gets the event as usual
}

void remember(std::deque<std::string>& list, std::string_view uri) {
  list.emplace_back(uri);
  if (list.size() > remembered_navigations) list.pop_front();
}

bool is_own(std::string_view uri) {
  const std::string own = std::string(app_origin) + "/";
  return uri.starts_with(own) || uri.starts_with("blob:" + own);
}

// The page's own line at the foot of the window.
void tell_the_page(WebKitWebView* view, const std::string& text) {
  const std::string script = "typeof toast === 'function' && toast(" + nlohmann::json(text).dump() + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void guard_launches(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), "quorva-launch-guard", new Guard(),
                         [](gpointer p) { delete static_cast<Guard*>(p); });
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_input), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_input), nullptr);
}

void note_navigation(WebKitWebView* view, WebKitNavigationAction* action) {
  Guard* g = guard_of(view);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!g || !uri) return;
  g->navigations.emplace_back(uri, webkit_navigation_action_is_user_gesture(action));
  if (g->navigations.size() > remembered_navigations) g->navigations.pop_front();
  // A click starts a new run of downloads: the next burst is reported again.
  if (webkit_navigation_action_is_user_gesture(action)) g->burst_reported = false;
}

bool navigated_by_user(WebKitWebView* view, std::string_view uri) {
  Guard* g = guard_of(view);
  if (!g) return false;
  for (auto it = g->navigations.rbegin(); it != g->navigations.rend(); ++it)
    if (it->first == uri) return it->second;
  return false;
}

bool may_launch(WebKitWebView* view, bool user_gesture) {
  Guard* g = guard_of(view);
  return g && g->gestures.take(user_gesture);
}

void note_own_download(WebKitWebView* view, std::string_view uri) {
  if (Guard* g = guard_of(view)) remember(g->own_downloads, uri);
}

bool admit_download(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const char* raw = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string uri = raw ? raw : "";
  Guard* g = guard_of(view);
  if (is_own(uri)) return true;
  if (g) {
    for (const std::string& own : g->own_downloads)
      if (own == uri) return true;
  }
  if (!g || !navigated_by_user(view, uri)) {
    g_printerr("download: %s was not saved: a frame of another site asked for it without a click\n", uri.c_str());
    webkit_download_cancel(download);
    return false;
  }
  if (!g->frame_downloads.take(LimitClock::now())) {
    g_printerr("download: %s was not saved: too many downloads at once from a frame of another site\n", uri.c_str());
    if (!g->burst_reported) {
      g->burst_reported = true;
      tell_the_page(view, "Downloads angehalten: eine eingebettete Seite wollte zu viele Dateien auf einmal speichern.");
    }
    webkit_download_cancel(download);
    return false;
  }
  return true;
}

}  // namespace quorva::shell::gtk
