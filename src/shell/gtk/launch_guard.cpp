#include "shell/gtk/launch_guard.hpp"

#include <deque>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/app_origin.hpp"
#include "shell/launch_limits.hpp"

namespace quorva::embedded {
extern const std::string_view input_watch_script;
}  // namespace quorva::embedded

namespace quorva::shell::gtk {
namespace {

constexpr const char* input_world = "quorva-input-watch";

// Enough to cover the navigations between a click and the download it starts.
constexpr std::size_t remembered_navigations = 64;

struct Guard {
  FrameCredit credit;
  std::set<guint16> held_keys;  // a key held down repeats its press: only the first counts
  // Downloads of frames of other origins: a few at once, then one a second.
  RateLimit frame_downloads{3, std::chrono::seconds(1)};
  bool burst_reported = false;
  std::deque<std::pair<std::string, bool>> navigations;  // uri, user gesture; newest last
  std::deque<std::string> own_downloads;  // each saved once, as the user asked
  std::pair<std::string, std::string> focused;  // the document with the focus, its title
};

Guard* guard_of(WebKitWebView* view) {
  return view ? static_cast<Guard*>(g_object_get_data(G_OBJECT(view), "quorva-launch-guard")) : nullptr;
}

// The page gets every event as usual; the guard only counts the presses.
gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  Guard* g = guard_of(WEBKIT_WEB_VIEW(widget));
  if (g && event->type == GDK_BUTTON_PRESS) g->credit.note_press();
  return FALSE;
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  Guard* g = guard_of(WEBKIT_WEB_VIEW(widget));
  if (g && g->held_keys.insert(event->hardware_keycode).second) g->credit.note_press();
  return FALSE;
}

gboolean on_key_release(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if (Guard* g = guard_of(WEBKIT_WEB_VIEW(widget))) g->held_keys.erase(event->hardware_keycode);
  return FALSE;
}

// Keys held when the window lost the focus are released elsewhere.
gboolean on_focus_out(GtkWidget* widget, GdkEvent*, gpointer) {
  if (Guard* g = guard_of(WEBKIT_WEB_VIEW(widget))) g->held_keys.clear();
  return FALSE;
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(v)) {
    gchar* s = jsc_value_to_string(v);
    text = s;
    g_free(s);
  }
  g_object_unref(v);
  return text;
}

bool boolean_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  const bool yes = jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
  g_object_unref(v);
  return yes;
}

// A report of the input watch, from a script world no document's own script reaches.
void on_input_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* report = webkit_javascript_result_get_js_value(result);
  Guard* g = guard_of(WEBKIT_WEB_VIEW(view));
  const std::string what = string_property(report, "what"), doc = string_property(report, "doc");
  if (!g || doc.empty()) return;
  // Only a document that may read the top document's address is the application's.
  const bool foreign = !is_app_address(string_property(report, "top"));
  if (what == "begins") {
    g->credit.input_begins(doc, boolean_property(report, "press"), foreign);
  } else if (what == "ends") {
    g->credit.input_ends(doc, string_property(report, "link"));
  } else if (what == "settles") {
    g->credit.input_settles(doc);
  } else if (what == "other") {
    g->credit.other_code_runs(doc, foreign, boolean_property(report, "gesture"));
    const std::string focus = string_property(report, "focus");
    const bool gone = boolean_property(report, "gone");
    if (!focus.empty()) g->credit.focus_moves(doc, focus == "in");
    if (gone) g->credit.gone(doc);
    if (focus == "in") g->focused = {doc, string_property(report, "title")};
    else if ((focus == "out" || gone) && g->focused.first == doc) g->focused = {};
  } else if (what == "calm") {
    g->credit.calms(doc);
  }
}

// A new main document: the documents of the one before are gone.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  Guard* g = guard_of(view);
  if (!g || event != WEBKIT_LOAD_COMMITTED) return;
  g->credit.forget_documents();
  g->focused = {};
}

void remember(std::deque<std::string>& list, std::string_view uri) {
  list.emplace_back(uri);
  if (list.size() > remembered_navigations) list.pop_front();
}

bool is_own(std::string_view uri) {
  return is_app_address(uri.starts_with("blob:") ? uri.substr(5) : uri);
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
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_key_release), nullptr);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(on_focus_out), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  // Every document, of any origin, in a world of the watch's own.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* watch = webkit_user_script_new_for_world(
      std::string(embedded::input_watch_script).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, input_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, watch);
  webkit_user_script_unref(watch);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, "quorvaInput", input_world);
  g_signal_connect_object(manager, "script-message-received::quorvaInput", G_CALLBACK(on_input_report), view,
                          GConnectFlags{});
}

bool note_navigation(WebKitWebView* view, WebKitNavigationAction* action) {
  Guard* g = guard_of(view);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!g || !uri) return false;
  const bool by_user = g->credit.by_user(webkit_navigation_action_is_user_gesture(action), uri);
  g->navigations.emplace_back(uri, by_user);
  if (g->navigations.size() > remembered_navigations) g->navigations.pop_front();
  // A click starts a new run of downloads: the next burst is reported again.
  if (by_user) g->burst_reported = false;
  return by_user;
}

bool navigated_by_user(WebKitWebView* view, std::string_view uri) {
  Guard* g = guard_of(view);
  if (!g) return false;
  for (auto it = g->navigations.rbegin(); it != g->navigations.rend(); ++it)
    if (it->first == uri) return it->second;
  return false;
}

bool window_by_user(WebKitWebView* view, bool user_gesture) {
  Guard* g = guard_of(view);
  return g && g->credit.window_by_user(user_gesture);
}

std::string focused_document_title(WebKitWebView* view) {
  Guard* g = guard_of(view);
  return g ? g->focused.second : "";
}

bool may_launch(WebKitWebView* view, bool by_user) {
  Guard* g = guard_of(view);
  return g && g->credit.take(by_user);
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
  // The user's own download is saved once; the same address again (a frame
  // repeating it on a timer) is a frame's, under the frames' rules.
  if (g) {
    for (auto it = g->own_downloads.begin(); it != g->own_downloads.end(); ++it)
      if (*it == uri) {
        g->own_downloads.erase(it);
        return true;
      }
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
