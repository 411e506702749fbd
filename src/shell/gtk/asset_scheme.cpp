#include "shell/gtk/asset_scheme.hpp"

#include <optional>
#include <string>
#include <vector>

#include "assets/asset_request.hpp"
#include "common/app_origin.hpp"
#include "runtime/runtime.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/transfers.hpp"

namespace quorva::shell::gtk {
namespace {

struct PendingRequest {
  WebKitURISchemeRequest* request;  // one reference, released on the main thread
  std::string url;
  assets::FrontendAssets assets;  // views onto static data: cheap to copy, never dangling
};

// Hands `bytes` (taken) to WebKit as the answer; it reads them in small pieces.
void finish_with(WebKitURISchemeRequest* request, int status,
                 const std::vector<std::pair<std::string, std::string>>& header_list, GBytes* bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : header_list) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);

  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
}

void finish(WebKitURISchemeRequest* request, assets::AssetResponse response) {
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                             body);
  finish_with(request, response.status, response.headers, bytes);
}

// Data parked for the page (a large answer, dropped files): served once, as
// bytes. An address whose data has been taken, has expired or was never
// parked answers "gone", never the root document.
void finish_parked(WebKitURISchemeRequest* request, std::optional<std::string> parked) {
  auto* body = new std::string(parked ? std::move(*parked) : std::string());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  finish_with(request, parked ? 200 : 410, parked_headers(), bytes);
}

// Decompression runs as a task on the shell's runtime; WebKit gets the answer on the main thread.
void answer_on_worker(PendingRequest pending) {
  auto response = assets::handle_asset_request(pending.assets, pending.url);
  post_to_main([request = pending.request, response = std::move(response)]() mutable {
    finish(request, std::move(response));
  });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const assets::FrontendAssets& assets) {
  static const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        // Only the exact origin is the application: any other host, port or
        // spelling of it would serve the dashboard where the shell does not
        // count it as its own (framed, without the bridge, reloading itself).
        if (!is_app_address(webkit_uri_scheme_request_get_uri(request))) {
          g_printerr("scheme: %s is not the application's address\n", webkit_uri_scheme_request_get_uri(request));
          GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not the application's address");
          webkit_uri_scheme_request_finish_error(request, error);
          g_error_free(error);
          return;
        }
        if (is_parked_address(webkit_uri_scheme_request_get_uri(request))) {
          finish_parked(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                        take_parked(webkit_uri_scheme_request_get_uri(request)));
          return;
        }
        PendingRequest pending{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                               webkit_uri_scheme_request_get_uri(request),
                               *static_cast<const assets::FrontendAssets*>(data)};
        runtime::Runtime::global().spawn([pending = std::move(pending)]() mutable { answer_on_worker(std::move(pending)); });
      },
      const_cast<assets::FrontendAssets*>(&assets), nullptr);
}

}  // namespace quorva::shell::gtk
