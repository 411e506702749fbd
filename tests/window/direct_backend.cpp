/*
 * Runs a local HTTP proxy for the test web view. The constructor starts a threaded socket service
 * on a loopback port, points the view's website data manager at it, and lets the view accept the
 * test server's certificate for the backend host. Each proxy connection runs on_run on a service
 * thread. on_run reads the request head and accepts only CONNECT to the backend host on port 443,
 * answering other requests with 403 and an unreachable test server with 502. An accepted
 * connection is then joined to the test server by pump, with one thread for each direction.
 */
#include "window/direct_backend.hpp"

#include <stdexcept>
#include <thread>

namespace quorva::testing {
namespace {

// True only if every byte was written; cancellation and error details are not used.
bool write_all(GOutputStream* out, const std::string& text) {
  return g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
}

// Copies until the reader ends, then ends the writer's direction so the far
// side sees the end too.
void pump(GIOStream* from, GIOStream* to) {
  char buf[16384];
  GInputStream* in = g_io_stream_get_input_stream(from);
  GOutputStream* out = g_io_stream_get_output_stream(to);
  for (;;) {
    const gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
    // End of stream (0), a read error (negative) or a failed write ends the copy.
    if (n <= 0 || !g_output_stream_write_all(out, buf, n, nullptr, nullptr, nullptr)) break;
  }
  // Only the sending side of `to` is shut down, so the other direction can still deliver the rest
  // of its data.
  g_socket_shutdown(g_socket_connection_get_socket(G_SOCKET_CONNECTION(to)), FALSE, TRUE, nullptr);
}

// One proxy connection, on a thread of the service: answers "CONNECT host:443"
// for the backend host with a tunnel to the test server; refuses all else, so
// other outside addresses fail at once instead of waiting for a network.
gboolean on_run(GThreadedSocketService*, GSocketConnection* client, GObject*, gpointer data) {
  auto* self = static_cast<DirectBackend*>(data);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(client));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(client));
  std::string head;
  char c;
  // Reads byte by byte so nothing past the head's closing blank line is taken before the tunnel
  // starts; a head is cut off after 8192 bytes.
  while (head.size() < 8192 && !head.ends_with("\r\n\r\n")) {
    // A client that closes or fails mid-head is dropped without an answer.
    if (g_input_stream_read(in, &c, 1, nullptr, nullptr) != 1) return TRUE;
    head.push_back(c);
  }
  // The trailing space keeps a longer port, such as ":4430", from matching.
  if (!head.starts_with("CONNECT " + self->host + ":443 ")) {
    write_all(out, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return TRUE;
  }
  GSocketClient* connector = g_socket_client_new();
  // Always the test server's port on IPv4 loopback, whatever address the host name would have.
  GSocketConnection* up =
      g_socket_client_connect_to_host(connector, "127.0.0.1", self->backend_port, nullptr, nullptr);
  g_object_unref(connector);
  if (!up) {
    write_all(out, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return TRUE;
  }
  // After this answer the client's bytes pass through unread, so TLS runs end to end between the
  // web view and the test server.
  if (write_all(out, "HTTP/1.1 200 Connection established\r\n\r\n")) {
    // The thread captures `up` and `client` by reference; both stay valid because the thread is
    // joined before on_run returns.
    std::thread back([&] { pump(G_IO_STREAM(up), G_IO_STREAM(client)); });
    pump(G_IO_STREAM(client), G_IO_STREAM(up));
    back.join();
  }
  g_object_unref(up);
  return TRUE;
}

}  // namespace

DirectBackend::DirectBackend(WebKitWebView* view, const HttpsBackend& backend)
    : host(backend.host), backend_port(backend.port) {
  // At most 64 proxy connections are served at once, each on its own thread.
  service_ = g_threaded_socket_service_new(64);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system choose a free port, which is read back from `bound`.
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  GSocketAddress* bound = nullptr;
  const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service_), any_port, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
  g_object_unref(any_port);
  g_object_unref(loopback);
  if (!listening) throw std::runtime_error("the backend proxy cannot listen");
  const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  // `this` is handed to every connection's thread, so the object must outlive the running service.
  g_signal_connect(service_, "run", G_CALLBACK(on_run), this);
  g_socket_service_start(service_);

  WebKitWebContext* context = webkit_web_view_get_context(view);
  WebKitNetworkProxySettings* proxy =
      webkit_network_proxy_settings_new(("http://127.0.0.1:" + std::to_string(port)).c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);

  // The test server's certificate sits beside its CA's.
  const std::string ca = backend.ca_file;
  // A CA file "/x/ca.pem" gives "/x/server.pem"; a path with no '/' gives npos + 1 = 0 and so just
  // "server.pem".
  const std::string cert_file = ca.substr(0, ca.find_last_of('/') + 1) + "server.pem";
  GError* error = nullptr;
  GTlsCertificate* cert = g_tls_certificate_new_from_file(cert_file.c_str(), &error);
  if (!cert) {
    const std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot read the test server's certificate: " + why);
  }
  // The view then accepts this exact certificate for the backend host, even though it does not
  // chain to a known root.
  webkit_web_context_allow_tls_certificate_for_host(context, cert, host.c_str());
  g_object_unref(cert);
}

}  // namespace quorva::testing
