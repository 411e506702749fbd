#include "shell/gtk/web_view.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "common/app_origin.hpp"
#include "proxy/backend_guard.hpp"
#include "shell/gtk/close_guard.hpp"
#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/hang_watch.hpp"
#include "shell/gtk/launch_guard.hpp"
#include "shell/gtk/notices.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/page_recovery.hpp"
#include "shell/gtk/printing.hpp"

namespace quorva::shell::gtk {
namespace {

void add_script(WebKitUserContentManager* manager, const std::string& source, bool main_frame_only) {
  // Scripts run only in the application's own documents.
  static const std::string own_pages = std::string(app_origin) + "/*";
  static const gchar* const own_origin_only[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_origin_only, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

bool is_own(const char* uri) { return uri && is_app_address(uri); }

bool is_outside_web(std::string_view uri) {
  return uri.starts_with("http:") || uri.starts_with("https:") || uri.starts_with("mailto:") ||
         uri.starts_with("tel:");
}

struct ViewState {
  WebViewParts parts;
  std::string label;
  std::optional<Rgba> background;  // until the page has painted
};

// Hands an address to the link opener, with the opener's own scope check.
void open_outside(const ViewState& state, const std::string& uri) {
  if (state.parts.router->closed()) return;
  state.parts.router->dispatch("plugin:opener|open_url", nlohmann::json{{"url", uri}},
                               permissions::Caller{true, state.label, state.label}, [](CommandAnswer) {});
}

// A web page is something to read in the browser, never a file to keep: also
// what a server sends in place of a missing file.
bool is_web_page(WebKitURIResponse* response) {
  const char* type = webkit_uri_response_get_mime_type(response);
  const std::string_view mime = type ? type : "";
  return mime == "text/html" || mime == "application/xhtml+xml";
}

// The application's documents are shown in the main frame only. Inside a
// frame they could sit in a stranger's page (a frame of a frame) with the
// page bridge, luring the user's clicks; the page frames none of its own.
// WebKit applies no framing policy to the application's scheme, so it is
// decided here, for the scheme in any spelling.
bool refuse_framed_own_document(WebKitResponsePolicyDecision* decision) {
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
  if (!uri || !has_app_scheme(uri)) return false;
  g_printerr("frame: %s is not shown inside a frame\n", uri);
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

// A document of another origin never replaces the dashboard. A link to one of
// the backend's files (a download; WebKit ignores the "download" attribute on
// links to another origin) saves the file instead. An error answer or a web
// page is no file: it is not saved, and the address goes to the browser,
// which shows the backend's own answer. Frames are not concerned: this is the
// main frame only.
gboolean decide_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision, const ViewState& state) {
  if (refuse_framed_own_document(decision)) return TRUE;
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_response_get_uri(response);
  if (is_own(uri)) return FALSE;
  const std::string u = uri ? uri : "";
  const unsigned status = webkit_uri_response_get_status_code(response);
  const bool backend = proxy::is_backend_url(u);
  if (backend && status >= 200 && status < 300 && !is_web_page(response)) {
    note_own_download(view, u);
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (backend)
    g_printerr("download: %s was not saved: the server answered %u%s\n", u.c_str(), status,
               is_web_page(response) ? " with a web page" : "");
  if (is_outside_web(u) && may_launch(view, navigated_by_user(view, u))) open_outside(state, u);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return decide_response(view, WEBKIT_RESPONSE_POLICY_DECISION(decision), *static_cast<ViewState*>(data));
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A copy: the request's text is made anew, and the old one freed, at each
  // webkit_uri_request_get_uri, as note_navigation's own.
  const std::string u = uri ? uri : "";
  const bool by_user = note_navigation(view, action);
  // Each click or key press starts at most one outside program, and only
  // from the document it went into, however widely WebKit counts what
  // follows it as the user's.
  auto may_open = [&] { return may_launch(view, by_user); };
  // A file dropped outside the page's drop zones must not replace the dashboard.
  if (u.starts_with("file:")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Mail and phone links belong to the desktop's handlers, never to a frame.
  // Only what the user asked for starts them: a frame of any origin can
  // navigate itself to such an address, in a loop, without asking anyone.
  if (u.starts_with("mailto:") || u.starts_with("tel:")) {
    if (may_open()) open_outside(*static_cast<ViewState*>(data), u);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (is_outside_web(u) && may_open()) open_outside(*static_cast<ViewState*>(data), u);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The window's colour shows until the page has painted, so nothing flashes
// white at start or on a reload. Once the page is loaded it paints its own
// background, and the web view's base colour goes back to white: the base
// colour reaches every frame, and a framed document without a background of
// its own (an invoice preview, a guide, a tool) must show a white page, on
// screen and on paper.
void set_base_colour(WebKitWebView* view, const ViewState& state, WebKitLoadEvent event) {
  if (!state.background || (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)) return;
  const Rgba& c = *state.background;
  const GdkRGBA dark{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
  const GdkRGBA white{1, 1, 1, 1};
  webkit_web_view_set_background_color(view, event == WEBKIT_LOAD_STARTED ? &dark : &white);
}

// The main frame stays on the application's own origin: a document of any
// other address is sent to the browser instead. The backend's files go on to
// their answer, which decide_response turns into a download.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  set_base_colour(view, *static_cast<ViewState*>(data), event);
  if (event != WEBKIT_LOAD_STARTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || is_own(uri) || proxy::is_backend_url(uri)) return;
  webkit_web_view_stop_loading(view);
  if (is_outside_web(uri) && may_launch(view, navigated_by_user(view, uri)))
    open_outside(*static_cast<ViewState*>(data), uri);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && is_outside_web(uri) && may_launch(view, window_by_user(view, webkit_navigation_action_is_user_gesture(action))))
    open_outside(*static_cast<ViewState*>(data), uri);
  return nullptr;  // the application has one window
}

void apply_background(GtkWidget* window, const std::string& label, const Rgba& c) {
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "#" + label + " { background-color: rgba(" + std::to_string(c.r) + "," +
                           std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a / 255.0) + "); }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void apply_icon(GtkWindow* window, const app::WindowIcon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

}  // namespace

BuiltWindow build_window(const WindowDescription& d, const WebViewParts& parts) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, d.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), d.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), d.inner_size.width, d.inner_size.height);
  if (d.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = d.min_inner_size->width;
    hints.min_height = d.min_inner_size->height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (d.background) apply_background(window, d.label, *d.background);
  if (parts.app->default_window_icon) apply_icon(GTK_WINDOW(window), *parts.app->default_window_icon);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, bridge_script(parts.bridge_key), false);
  for (const Plugin& plugin : *parts.plugins)
    for (const InitScript& s : plugin.page_scripts) add_script(manager, s.source, s.main_frame_only);
  for (const InitScript& s : d.init_scripts) add_script(manager, s.source, s.main_frame_only);
  attach_page_bridge(manager, parts.router, parts.bridge_key, d.label, d.label);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts.context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_widget_set_name(GTK_WIDGET(view), d.label.c_str());

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Software rendering: smaller and free of the blank-window problem some GPU drivers have.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Script never reads the clipboard (any frame could, without the user
  // asking); the page writes to it through navigator.clipboard, which its
  // secure origin allows without this setting.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  if (d.background) {
    const GdkRGBA rgba{d.background->r / 255.0, d.background->g / 255.0, d.background->b / 255.0,
                       d.background->a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }

  auto* state = new ViewState{parts, d.label, d.background};
  g_object_set_data_full(G_OBJECT(view), "quorva-view-state", state,
                         [](gpointer p) { delete static_cast<ViewState*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), state);
  accept_file_drops(view);
  guard_launches(view);
  suggest_print_files(view);

  gtk_container_add(GTK_CONTAINER(window), with_notices(view));
  const std::string start = std::string(app_origin) + "/" + d.url;
  keep_page_alive(view, start);
  watch_for_hangs(view);
  save_before_closing(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(view, start.c_str());

  if (d.maximized) gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return {GTK_WINDOW(window), view};
}

}  // namespace quorva::shell::gtk
