/*
 * Tests run_exchange, which sends one request and returns either a ProxyReply or an error text.
 * The fixture builds requests against the shared HTTPS test backend and unpacks the result. The
 * backend's /echo route sends back as JSON what reached it, so a test can see which headers went
 * out. CannedServer serves one fixed raw response over plain HTTP for cases the backend cannot
 * produce. The tests cover statuses, header defaults and overrides, gzip decoding, the body limit,
 * redirect rules, header and method checks, and connection errors.
 */
#include "proxy/exchange.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "build_settings.hpp"
#include "proxy/header_rules.hpp"
#include "support/https_backend.hpp"

namespace quorva::proxy {
namespace {

using nlohmann::json;

class Exchange : public ::testing::Test {
 protected:
  static std::string url(const std::string& path) { return std::string(quorva::settings::backend_origin) + path; }

  // Builds the request as method, backend URL for the path, optional body and optional headers, in
  // that order, and sends it with the shared backend's exchange options.
  static ExchangeResult fetch(const std::string& path, std::string method = "GET",
                              std::optional<std::string> body = std::nullopt,
                              std::optional<TextMap> headers = std::nullopt) {
    return run_exchange({std::move(method), url(path), std::move(body), std::move(headers)}, backend().options());
  }

  // An error text records a test failure but still returns an empty ProxyReply, so the test keeps
  // running.
  static ProxyReply reply(ExchangeResult r) {
    if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << "failed: " << *e;
    return std::get_if<ProxyReply>(&r) ? std::get<ProxyReply>(std::move(r)) : ProxyReply{};
  }

  // This is the reverse of reply: a ProxyReply counts as a failure and yields an empty text.
  static std::string error(ExchangeResult r) {
    if (std::holds_alternative<ProxyReply>(r)) {
      ADD_FAILURE() << "got a reply with status " << std::get<ProxyReply>(r).status;
      return {};
    }
    return std::get<std::string>(r);
  }

  // What the echo route saw: its request line parts, header lines in order, body.
  struct Seen {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Names are compared without case and every occurrence is kept in order. A header that was
    // sent twice therefore shows up as two entries.
    std::vector<std::string> values(std::string_view name) const {
      std::vector<std::string> out;
      for (const auto& [n, v] : headers) {
        if (equals_ignoring_case(n, name)) out.push_back(v);
      }
      return out;
    }
  };
  // Expects the reply body to be JSON with method, url, body and a headers array of [name, value]
  // pairs.
  static Seen echo(ExchangeResult r) {
    const auto j = json::parse(reply(std::move(r)).body);
    Seen s{j["method"], j["url"], j["body"], {}};
    for (const auto& h : j["headers"]) s.headers.emplace_back(h[0], h[1]);
    return s;
  }

  static TextMap headers(std::initializer_list<std::pair<const std::string, std::string>> list) {
    TextMap m;
    for (const auto& [k, v] : list) m.emplace(k, v);
    return m;
  }

  static testing::HttpsBackend& backend() { return testing::shared_backend(); }
};

// A plain HTTP server on 127.0.0.1 that answers one request with fixed bytes,
// for responses the HTTPS backend cannot be made to send.
class CannedServer {
 public:
  // The address is zeroed, so port 0 lets the system pick a free loopback port, and getsockname
  // reads back the port it chose.
  explicit CannedServer(std::string response) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    // Accepts one client and reads until the blank line that ends the request headers. It then
    // writes the whole response, retrying after partial writes, and closes the connection, which
    // also ends any body sent without a length.
    thread_ = std::thread([this, response = std::move(response)] {
      const int client = accept(fd_, nullptr, nullptr);
      // accept fails when the destructor shuts the socket down before any client has come, and the
      // thread then just ends.
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      for (std::size_t at = 0; at < response.size();) {
        const ssize_t n = write(client, response.data() + at, response.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(client);
    });
  }
  // shutdown comes first so that a thread still blocked in accept wakes up and join cannot hang.
  // The socket is closed only after the thread has stopped using it.
  ~CannedServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Byte i must equal i mod 251, so byte 251 is 0 and byte 252 is 1. A lost or repeated stretch of
// the body breaks the pattern.
bool bytes_are_pattern(const std::string& body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (static_cast<unsigned char>(body[i]) != i % 251) return false;
  }
  return true;
}

TEST_F(Exchange, ErrorStatusesAreRepliesWithTheirBodies) {
  // 404, 500, 201 and 418 all arrive as replies that keep their own body and content type, never
  // as errors.
  for (int code : {404, 500, 201, 418}) {
    const auto r = reply(fetch("/status/" + std::to_string(code)));
    EXPECT_EQ(r.status, code);
    EXPECT_EQ(r.body, "status " + std::to_string(code));
    EXPECT_EQ(r.headers.at("content-type"), "text/plain");
  }
  const auto root = reply(fetch("/"));  // the prefix itself: the backend's root path
  EXPECT_EQ(root.body, "root");
  EXPECT_EQ(reply(fetch("/empty")).body, "");
}

TEST_F(Exchange, ClientHeadersWithoutBody) {
  const auto s = echo(fetch("/echo?x=1", "GET", std::nullopt, headers({{"Host", "evil.example"}, {"X-Page", "1"}})));
  EXPECT_EQ(s.method, "GET");
  EXPECT_EQ(s.path, "/echo?x=1");
  EXPECT_EQ(s.values("host"), std::vector<std::string>{backend().host});
  EXPECT_EQ(s.values("accept"), std::vector<std::string>{"*/*"});
  EXPECT_EQ(s.values("accept-encoding"), std::vector<std::string>{"gzip"});
  EXPECT_EQ(s.values("x-page"), std::vector<std::string>{"1"});
  ASSERT_EQ(s.values("user-agent").size(), 1u);
  EXPECT_TRUE(s.values("content-length").empty());
  EXPECT_TRUE(s.values("content-type").empty());
}

// Page headers replace the defaults whatever their case, except Host and Content-Length.
// Content-Length is computed from the body: "grüße" is 7 UTF-8 bytes because ü and ß take two
// each. No Expect header is added.
TEST_F(Exchange, PageHeadersReplaceDefaultsButNeverHostOrLength) {
  const auto s = echo(fetch("/echo", "POST", std::string("grüße"),
                            headers({{"host", "evil.example"},
                                     {"CONTENT-LENGTH", "999"},
                                     {"Accept", "application/json"},
                                     {"User-Agent", "page/1"},
                                     {"accept-encoding", "identity"},
                                     {"Content-Type", "text/plain; charset=latin1"}})));
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.body, "grüße");  // UTF-8 bytes whatever the charset says
  EXPECT_EQ(s.values("host"), std::vector<std::string>{backend().host});
  EXPECT_EQ(s.values("content-length"), std::vector<std::string>{"7"});
  EXPECT_EQ(s.values("accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(s.values("user-agent"), std::vector<std::string>{"page/1"});
  EXPECT_EQ(s.values("accept-encoding"), std::vector<std::string>{"identity"});
  EXPECT_EQ(s.values("content-type"), std::vector<std::string>{"text/plain; charset=latin1"});
  EXPECT_TRUE(s.values("expect").empty());
}

TEST_F(Exchange, RangeAlsoStopsTheGzipDefault) {
  // The page sets no Accept-Encoding here, yet a Range header alone is enough to stop the gzip
  // default.
  const auto s = echo(fetch("/echo", "GET", std::nullopt, headers({{"Range", "bytes=0-"}})));
  EXPECT_TRUE(s.values("accept-encoding").empty());
}

// gzip and x-gzip are both decoded, even when the page asked for br. Content-Encoding and
// Content-Length are removed from the reply, while other headers such as x-kind stay.
TEST_F(Exchange, GzipIsDecodedAndItsHeadersDropped) {
  const std::string text = [] {
    std::string t;
    for (int i = 0; i < 50; ++i) t += "Hallo aus dem Lager! ";
    return t;
  }();
  for (const char* path : {"/gzip", "/x-gzip"}) {
    // also when the page chose its own accept-encoding
    for (auto h : {std::optional<TextMap>(), std::optional<TextMap>(headers({{"Accept-Encoding", "br"}}))}) {
      const auto r = reply(fetch(path, "GET", std::nullopt, h));
      EXPECT_EQ(r.body, text) << path;
      EXPECT_FALSE(r.headers.contains("content-encoding")) << path;
      EXPECT_FALSE(r.headers.contains("content-length")) << path;
    }
  }
  EXPECT_EQ(reply(fetch("/gzip")).headers.at("x-kind"), "gzip");
}

// When a header repeats, only its first value is kept. A header whose value holds non-ASCII bytes
// is dropped, and the other headers stay.
TEST_F(Exchange, ReplyHeadersFirstOccurrenceAndCleanAsciiOnly) {
  const auto cookies = reply(fetch("/set-cookie"));
  EXPECT_EQ(cookies.headers.at("set-cookie"), "first=1; Path=/");
  const auto umlaut = reply(fetch("/umlaut"));
  EXPECT_FALSE(umlaut.headers.contains("x-umlaut"));
  EXPECT_EQ(umlaut.headers.at("x-plain"), "ok");
}

// A body one byte over kBodyLimit is cut to exactly kBodyLimit, still with status 200 and no
// error. /gzip-big shows that the cut applies to the decompressed size.
TEST_F(Exchange, BodyIsCutAtSixtyFourMebibytesWithoutError) {
  const auto exact = reply(fetch("/bytes/" + std::to_string(kBodyLimit)));
  EXPECT_EQ(exact.body.size(), kBodyLimit);
  EXPECT_TRUE(bytes_are_pattern(exact.body));
  const auto over = reply(fetch("/bytes/" + std::to_string(kBodyLimit + 1)));
  EXPECT_EQ(over.status, 200);
  EXPECT_EQ(over.body.size(), kBodyLimit);
  EXPECT_TRUE(bytes_are_pattern(over.body));
  // the limit counts decoded bytes
  EXPECT_EQ(reply(fetch("/gzip-big")).body.size(), kBodyLimit);
}

TEST_F(Exchange, RedirectsFollowTheirRules) {
  // A 303 turns the POST into a GET with no body or Content-Length, and drops Cookie and
  // Authorization while keeping other page headers.
  const auto see_other = echo(fetch("/see-other", "POST", std::string("payload"),
                                    headers({{"Cookie", "a=1"}, {"Authorization", "x"}, {"X-Keep", "1"}})));
  EXPECT_EQ(see_other.method, "GET");
  EXPECT_EQ(see_other.path, "/echo?after=303");
  EXPECT_EQ(see_other.body, "");
  EXPECT_TRUE(see_other.values("content-length").empty());
  EXPECT_TRUE(see_other.values("cookie").empty());
  EXPECT_TRUE(see_other.values("authorization").empty());
  EXPECT_EQ(see_other.values("x-keep"), std::vector<std::string>{"1"});

  // A POST answered with 307 is not followed and comes back as the 307 reply with its Location. A
  // GET to the same route does follow it.
  const auto kept = reply(fetch("/temporary", "POST", std::string("payload")));
  EXPECT_EQ(kept.status, 307);
  EXPECT_EQ(kept.body, "moved");
  EXPECT_EQ(kept.headers.at("location"), "/echo?after=307");

  EXPECT_EQ(echo(fetch("/temporary")).path, "/echo?after=307");
  // A 302 without Location and a 304 are returned as replies, not followed.
  EXPECT_EQ(reply(fetch("/no-location")).status, 302);
  EXPECT_EQ(reply(fetch("/not-modified")).status, 304);
  // /redirect/4 needs four redirects, and all four are followed.
  EXPECT_EQ(echo(fetch("/redirect/4")).path, "/echo?after=redirects");  // four followed
}

// A redirect to another origin drops every page header, including ones such as X-Keep, and sends
// only the client's defaults. A relative redirect stays on the backend origin and keeps them.
TEST_F(Exchange, RedirectsElsewhereCarryNoneOfThePageHeadersAndNeverPlainHttp) {
  const auto page = headers({{"x-api-key", "secret"}, {"Proxy-Authorization", "Basic eA=="}, {"X-Keep", "1"},
                             {"Accept", "text/plain"}});
  // The same test server under another origin: its address instead of the backend's name.
  const std::string elsewhere = "https://127.0.0.1:" + std::to_string(backend().port) + "/echo?moved=1";
  const auto seen = echo(fetch("/away?to=" + elsewhere, "GET", std::nullopt, page));
  EXPECT_EQ(seen.path, "/echo?moved=1");
  for (const char* name : {"x-api-key", "proxy-authorization", "x-keep"}) EXPECT_TRUE(seen.values(name).empty()) << name;
  EXPECT_EQ(seen.values("accept"), std::vector<std::string>{"*/*"});  // the client's own headers only
  EXPECT_EQ(seen.values("accept-encoding"), std::vector<std::string>{"gzip"});

  // Back on the backend's own origin the page's headers still go along.
  EXPECT_EQ(echo(fetch("/away?to=/echo", "GET", std::nullopt, page)).values("x-api-key"),
            std::vector<std::string>{"secret"});

  CannedServer plain("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nopen");
  // A redirect to plain http fails with Insecure Redirect. The error names the requested URL first
  // and the refused target after it.
  EXPECT_EQ(error(fetch("/away?to=" + plain.url("/x"), "GET", std::nullopt, page)),
            url("/away?to=" + plain.url("/x")) + ": Insecure Redirect: refused to follow a redirect to " +
                plain.url("/x") + ": only https is allowed");
}

TEST_F(Exchange, AFifthRedirectFails) {
  // The error names the URL whose redirect would be the fifth. /redirect/5 passes through 4, 3 and
  // 2 to /redirect/1, and its redirect is refused. For /loop that URL is /loop itself.
  EXPECT_EQ(error(fetch("/redirect/5")), url("/redirect/1") + ": Too Many Redirects: reached max redirects (5)");
  EXPECT_EQ(error(fetch("/loop")), url("/loop") + ": Too Many Redirects: reached max redirects (5)");
}

TEST_F(Exchange, HeadersTheClientRefusesFailTheExchange) {
  // A name with a space, an empty name, a value with non-ASCII bytes or a value with CR LF fails
  // the whole exchange. The Bad Header text quotes the name and the value.
  const std::pair<TextMap, std::string> cases[] = {
      {headers({{"Bad Name", "v"}}), "invalid header 'Bad Name: v'"},
      {headers({{"", "v"}}), "invalid header ': v'"},
      {headers({{"X-Name", "gr\xc3\xbc\xc3\x9f" "e"}}), "invalid header 'X-Name: gr\xc3\xbc\xc3\x9f" "e'"},
      {headers({{"X-Split", "a\r\nInjected: 1"}}), "invalid header 'X-Split: a\r\nInjected: 1'"},
  };
  for (const auto& [h, detail] : cases) {
    EXPECT_EQ(error(fetch("/echo", "GET", std::nullopt, h)), url("/echo") + ": Bad Header: " + detail);
  }
}

TEST_F(Exchange, AMethodThatIsNoTokenIsNeverSent) {
  // A method holding spaces or CR LF fails with Bad Method before anything is sent. Token methods
  // such as DELETE pass, and HEAD gives an empty body.
  EXPECT_EQ(error(fetch("/echo", "GET /x HTTP/1.1\r\nX:")),
            url("/echo") + ": Bad Method: invalid method 'GET /x HTTP/1.1\r\nX:'");
  EXPECT_EQ(echo(fetch("/echo", "DELETE")).method, "DELETE");
  EXPECT_EQ(reply(fetch("/echo", "HEAD")).body, "");
}

TEST_F(Exchange, BrokenBodiesGiveTheReadError) {
  // Errors while reading the body come back bare, without the "<url>: " prefix that client
  // failures carry. A corrupt gzip stream gives the decoder's text.
  EXPECT_EQ(error(fetch("/bad-gzip")), "corrupt deflate stream");
  const std::string cut = error(fetch("/cut"));
  EXPECT_FALSE(cut.empty());
  EXPECT_EQ(cut.find(url("/cut")), std::string::npos) << cut;  // an I/O error, not a client failure
}

TEST_F(Exchange, TrailersAreNotReplyHeaders) {
  // A chunked, gzip-encoded body followed by trailer fields: the reply holds the
  // header block's fields only, and the body is decoded whole.
  const std::string packed = [] {
    // "Hallo", gzip-compressed
    static const unsigned char bytes[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xf3, 0x48,
                                          0xcc, 0xc9, 0xc9, 0x07, 0x00, 0xd5, 0x1e, 0xb3, 0x78, 0x05, 0x00, 0x00, 0x00};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }();
  char size[16];
  // The chunk size is written in hex, so the 25 packed bytes give "19".
  std::snprintf(size, sizeof size, "%zx", packed.size());
  CannedServer server(
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\nTrailer: X-Checksum\r\n"
      "Connection: close\r\n\r\n" +
      std::string(size) + "\r\n" + packed + "\r\n0\r\nX-Checksum: abc\r\nX-Late: 1\r\n\r\n");
  // Here run_exchange runs with default options, and a plain-http starting address is served; only
  // http redirect targets are refused above.
  const auto r = reply(run_exchange({"GET", server.url("/"), {}, {}}));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "Hallo");
  // The Trailer header from the header block stays. The trailer fields X-Checksum and X-Late, sent
  // after the last chunk, do not join the headers.
  EXPECT_EQ(r.headers.at("trailer"), "X-Checksum");
  EXPECT_FALSE(r.headers.contains("x-checksum"));
  EXPECT_FALSE(r.headers.contains("x-late"));
  EXPECT_FALSE(r.headers.contains("content-encoding"));
}

TEST_F(Exchange, ConnectionFailuresNameTheirKind) {
  // certificate from an unknown CA: only the system roots are trusted
  ExchangeOptions untrusted = backend().options();
  untrusted.ca_file.clear();
  auto r = run_exchange({"GET", url("/"), {}, {}}, untrusted);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  // Only the "<url>: Connection Failed: " prefix is checked, because the detail after it varies.
  EXPECT_EQ(std::get<std::string>(r).rfind(url("/") + ": Connection Failed: ", 0), 0u) << std::get<std::string>(r);

  ExchangeOptions closed = backend().options();
  closed.connect_to = {backend().host + ":443:127.0.0.1:1"};
  r = run_exchange({"GET", url("/"), {}, {}}, closed);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r).rfind(url("/") + ": Connection Failed: ", 0), 0u) << std::get<std::string>(r);

  // A space in the path is refused as Bad URL rather than escaped.
  r = run_exchange({"GET", url("/a b"), {}, {}}, backend().options());
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r).rfind(url("/a b") + ": Bad URL: ", 0), 0u) << std::get<std::string>(r);
}

TEST_F(Exchange, ProxySettingsInTheEnvironmentAreIgnored) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    // Overwrites every proxy variable with a loopback port 1 address. The fetch still reaches the
    // backend, so none of these variables is used. They stay set for the rest of the process.
    setenv(name, "http://127.0.0.1:1", 1);
  }
  EXPECT_EQ(reply(fetch("/")).body, "root");
}

}  // namespace
}  // namespace quorva::proxy
