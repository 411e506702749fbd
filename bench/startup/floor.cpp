// The floor of the start-up benchmark: the least a GTK window with a web view
// needs to show the dashboard from the same compiled-in table. Answers on the
// main thread, no scripts, no bridge, no icon.
// Usage: startup_floor [--hardware-acceleration=never|on-demand]  (default never)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_request.hpp"
#include "assets/embedded_assets.hpp"
#include "common/app_origin.hpp"

namespace {

// The asset table is built on the first request and then reused for every later one.
const quorva::assets::FrontendAssets& table() {
  static const quorva::assets::FrontendAssets assets = quorva::assets::embedded_frontend_assets();
  return assets;
}

// Answers every app-scheme request synchronously on the main thread from the compiled-in assets.
// The body goes to WebKit as a memory stream and the status is copied. Of the headers, only
// Content-Type is passed on.
void answer(WebKitURISchemeRequest* request, gpointer) {
  auto response = quorva::assets::handle_asset_request(table(), webkit_uri_scheme_request_get_uri(request));
  // The body is moved to the heap so GBytes can point into it without a copy. The free function
  // deletes the vector when the last reference to the bytes is dropped.
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  for (const auto& [name, value] : response.headers)
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(reply, value.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // Drops this function's own references; the memory stream holds its own reference to the bytes.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

// Any argument other than the two policy flags prints usage and exits with status 2. On-demand
// wins whenever it appears, since the "never" flag only passes the check and sets nothing.
int main(int argc, char** argv) {
  auto policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hardware-acceleration=on-demand") == 0) {
      policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    } else if (std::strcmp(argv[i], "--hardware-acceleration=never") != 0) {
      std::fprintf(stderr, "usage: %s [--hardware-acceleration=never|on-demand]\n", argv[0]);
      return 2;
    }
  }
  gtk_init(nullptr, nullptr);

  // Data and cache go to folders of their own under the user's data and cache directories, so each
  // run starts from this probe's own storage.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/quorva-startup-floor";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/quorva-startup-floor";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the data manager, so this one can be released at once.
  g_object_unref(data);
  // The scheme is registered before any view exists, so the first load of the app origin already
  // reaches answer.
  webkit_web_context_register_uri_scheme(context, std::string(quorva::app_scheme).c_str(), answer, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Startup floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), policy);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Closing the window ends gtk_main, after which the context reference taken above is released.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(view, (std::string(quorva::app_origin) + "/index.html").c_str());
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
