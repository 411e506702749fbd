#include "shell/gtk/page_recovery.hpp"

#include <chrono>
#include <string_view>

#include "common/app_origin.hpp"
#include "shell/gtk/notices.hpp"
#include "shell/gtk/transfers.hpp"
#include "shell/restart_policy.hpp"

namespace quorva::shell::gtk {
namespace {

// Three crashes in a row, each within this long of the page's start, and the
// page is not started again.
constexpr int max_crashes_at_start = 3;
constexpr std::chrono::seconds settle_time{30};

constexpr const char* restarted_text = "Das Dashboard ist abgestürzt und wurde neu gestartet.";
constexpr const char* stopped_text =
    "Das Dashboard stürzt beim Start immer wieder ab und wird nicht mehr von selbst neu gestartet.";
constexpr const char* start_again_button = "Dashboard neu laden";

struct Recovery {
  std::string start_uri;
  RestartPolicy restarts{max_crashes_at_start, settle_time};
};

// The file or place a user recognises: the address's last part, decoded
// once, else its host; as a notice shows a name.
std::string what_of(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return shown_name(uri);
  std::string what;
  const std::string path = g_uri_get_path(parsed);
  const std::string last = path.substr(path.find_last_of('/') + 1);
  if (gchar* name = last.empty() ? nullptr : g_uri_unescape_string(last.c_str(), nullptr)) {
    what = name;
    g_free(name);
  }
  if (what.empty()) what = last;  // not decodable (a "%00"): as written
  if (what.empty() && g_uri_get_host(parsed)) what = g_uri_get_host(parsed);
  g_uri_unref(parsed);
  return shown_name(what.empty() ? uri : what);
}

std::string reason_of(const GError* error) {
  if (!error) return "unbekannter Fehler";
  if (error->domain == G_RESOLVER_ERROR) return "der Server wurde nicht gefunden";
  if (error->domain == G_TLS_ERROR) return "das Zertifikat des Servers ist nicht gültig";
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_PROXY_FAILED:
        return "keine Verbindung zum Server";
      case G_IO_ERROR_CONNECTION_CLOSED:
        return "die Verbindung wurde unterbrochen";
      case G_IO_ERROR_TIMED_OUT:
        return "der Server hat nicht geantwortet";
      default:
        break;
    }
  }
  return error->message;
}

// A load that was stopped on purpose (by the shell, or turned into a download) is no failure.
bool stopped_on_purpose(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// Never the web view's error page in place of the dashboard. A load that
// failed before its document replaced the page's leaves the page as it was,
// with its work in memory; one that failed after brings the dashboard back.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) {
  if (stopped_on_purpose(error)) return TRUE;
  const std::string failed = uri ? uri : "";
  g_printerr("load: %s failed: %s\n", failed.c_str(), error ? error->message : "unknown error");
  if (event == WEBKIT_LOAD_COMMITTED) {
    const auto* r = static_cast<const Recovery*>(data);
    webkit_web_view_load_uri(view, r->start_uri.c_str());
  }
  show_notice(view, load_failure_text(failed, error));
  return TRUE;
}

// A new document in the main frame: what was parked for the old one is of no more use.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) drop_parked_for(gtk_widget_get_name(GTK_WIDGET(view)));
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  drop_parked_for(gtk_widget_get_name(GTK_WIDGET(view)));
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* r = static_cast<Recovery*>(data);
  g_printerr("page: the web process ended unexpectedly (%s)\n",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit exceeded" : "crashed");
  if (!r->restarts.restart_after_crash()) {
    g_printerr("page: it keeps crashing at start; not restarted\n");
    show_stopped(view, stopped_text, start_again_button, [view] { restart_dashboard(view); });
    return;
  }
  // Loaded anew on its start route (the route it showed may be what crashes
  // it), the page reads its stored state again.
  webkit_web_view_load_uri(view, r->start_uri.c_str());
  show_notice(view, restarted_text);
}

// A download of this page's that broke off (the connection reset, the disk
// full) is said, like a failed load; one the shell cancelled has said why itself.
void on_download_failed(WebKitDownload* download, GError* error, gpointer view) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const std::string failed = uri ? uri : "";
  g_printerr("download: %s failed: %s\n", failed.c_str(), error ? error->message : "unknown error");
  std::string reason = error ? error->message : "unbekannter Fehler";
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK))
    reason = "die Verbindung wurde unterbrochen";
  else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    reason = "die Datei konnte nicht geschrieben werden";
  show_notice(WEBKIT_WEB_VIEW(view), "„" + what_of(failed) + "“ konnte nicht heruntergeladen werden: " + reason + ".");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer view) {
  if (webkit_download_get_web_view(download) != view) return;
  g_signal_connect_object(download, "failed", G_CALLBACK(on_download_failed), view, GConnectFlags{});
}

}  // namespace

std::string load_failure_text(const std::string& uri, const GError* error) {
  // An address of a kind the web view has no handler for (sms:, webcal:, …).
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI))
    return "„" + shown_name(uri) + "“ kann im Dashboard nicht geöffnet werden.";
  return "„" + what_of(uri) + "“ konnte nicht geladen werden: " + reason_of(error) + ".";
}

void restart_dashboard(WebKitWebView* view) {
  auto* r = static_cast<Recovery*>(g_object_get_data(G_OBJECT(view), "quorva-recovery"));
  if (!r) return;
  g_printerr("page: started again by the user\n");
  r->restarts.started_by_user();
  hide_offer(view);
  // A web process that hangs is ended first; the page then starts in a new one.
  webkit_web_view_terminate_web_process(view);
  webkit_web_view_load_uri(view, r->start_uri.c_str());
}

void keep_page_alive(WebKitWebView* view, std::string start_uri) {
  auto* r = new Recovery{std::move(start_uri)};
  g_object_set_data_full(G_OBJECT(view), "quorva-recovery", r, [](gpointer p) { delete static_cast<Recovery*>(p); });
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), r);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), r);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), r);
  g_signal_connect_object(webkit_web_view_get_context(view), "download-started", G_CALLBACK(on_download_started), view,
                          GConnectFlags{});
}

}  // namespace quorva::shell::gtk
