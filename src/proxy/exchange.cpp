/*
 * Performs one proxied HTTP exchange with libcurl and follows redirects itself in a loop. Each
 * round builds the header list from the page's headers, sets method and body, and runs a new
 * Transfer. The Transfer's header and body callbacks parse the response, pick a redirect action
 * through decide_redirect, and gunzip into a capped buffer. The easy handle is reused across
 * rounds, so the method options are reset every time. The result is a ProxyReply or a failure
 * text.
 */
#include "proxy/exchange.hpp"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "proxy/header_rules.hpp"

namespace quorva::proxy {

// Example with kRedirectLimit 5: followed counts redirects already taken, so a 3xx on the fifth
// request (followed 4) gives too_many even without a location, and at most four are followed. 301
// to 303 turn any method but GET and HEAD into GET. 307 and 308 are followed only for GET, HEAD,
// OPTIONS and TRACE; otherwise the 3xx is the reply.
RedirectDecision decide_redirect(long status, bool has_location, std::string_view method, int followed) {
  if (status < 300 || status > 398) return {RedirectAction::reply, {}};
  if (followed >= kRedirectLimit - 1) return {RedirectAction::too_many, {}};
  if (!has_location) return {RedirectAction::reply, {}};
  if (status == 301 || status == 302 || status == 303) {
    return {RedirectAction::follow, method == "GET" || method == "HEAD" ? std::string(method) : "GET"};
  }
  if (status == 307 || status == 308) {
    if (method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE") {
      return {RedirectAction::follow, std::string(method)};
    }
  }
  return {RedirectAction::reply, {}};
}

namespace {

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;
using UrlHandle = std::unique_ptr<CURLU, CurlDeleter>;

// On a null result it throws before touching `list`, which keeps owning what it had; otherwise
// ownership moves to the returned head.
void append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

std::string failure(std::string_view url, std::string_view kind, std::string_view detail) {
  std::string text(url);
  text += ": ";
  text += kind;
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

// Sorts a libcurl error into the kind word of a failure text; any code not listed is "Network
// Error".
const char* kind_of(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Bad URL";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Dns Failed";
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return "Connection Failed";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP_RETURNED_ERROR:
      return "Bad Status";
    default:
      return "Network Error";
  }
}

// Streams a gzip member into the body buffer.
class GzipReader {
 public:
  GzipReader() = default;
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  ~GzipReader() {
    if (started_) inflateEnd(&z_);
  }

  // Feeds compressed bytes; calls `sink(data, n)` with what comes out, which
  // returns false to stop. Returns an error text, or empty.
  template <typename Sink>
  std::string feed(const char* data, std::size_t size, Sink&& sink) {
    if (!started_) {
      std::memset(&z_, 0, sizeof z_);
      // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib stream.
      if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) return "out of memory";
      started_ = true;
    }
    if (ended_) return {};  // trailing bytes after the member are ignored
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(size);
    unsigned char out[64 * 1024];
    while (z_.avail_in > 0 && !ended_) {
      z_.next_out = out;
      z_.avail_out = sizeof out;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc == Z_BUF_ERROR) {
        // no progress possible; more input needed
      } else if (rc != Z_OK) {
        return rc == Z_MEM_ERROR ? "out of memory" : "corrupt deflate stream";
      }
      const std::size_t produced = sizeof out - z_.avail_out;
      if (produced > 0 && !sink(reinterpret_cast<const char*>(out), produced)) return {};
      // Looping again on Z_BUF_ERROR would spin without progress; output from this pass was
      // already handed to the sink above.
      if (rc == Z_BUF_ERROR) break;
    }
    return {};
  }

  // A member that started but did not end was cut short.
  bool truncated() const { return started_ && !ended_; }

 private:
  z_stream z_{};
  bool started_ = false;
  bool ended_ = false;
};

// State of one request/response pair, reached from libcurl's callbacks.
struct Transfer {
  // The handle is only read for the response code; method and followed are the inputs to
  // decide_redirect.
  CURL* easy = nullptr;
  std::string_view method;
  int followed = 0;

  HeaderLines lines;
  bool headers_done = false;  // the final response's header block is complete
  RedirectDecision decision{RedirectAction::reply, {}};
  bool gzip = false;
  // Created only when the final response is gzip-encoded, which is how on_body knows to decode.
  std::unique_ptr<GzipReader> gunzip;

  std::string body;
  bool limit_reached = false;
  bool stopped_by_us = false;  // the transfer was cut on purpose
  std::string read_error;

  // Appends no more than the room left under kBodyLimit and returns whether more may come.
  // Example: with 10 bytes of room and 100 offered, 10 are kept, the limit is hit and false stops
  // the transfer; the reply still carries the capped body.
  bool keep(const char* data, std::size_t size) {
    const std::size_t room = kBodyLimit - body.size();
    const std::size_t take = std::min(size, room);
    if (body.size() + take > body.capacity()) {
      // Grow by doubling, but never past the limit: the buffer is the reply's bulk.
      const std::size_t want = std::max({body.capacity() * 2, body.size() + take, std::size_t{8192}});
      body.reserve(std::min(want, kBodyLimit));
    }
    body.append(data, take);
    if (body.size() < kBodyLimit) return true;
    limit_reached = true;  // the rest is neither read nor reported
    return false;
  }
};

// libcurl calls this once per header line, including the status lines of interim and redirect
// responses; returning less than n, here 0, aborts the transfer with a write error.
std::size_t read_header(Transfer& t, char* data, std::size_t size, std::size_t count) {
  const std::size_t n = size * count;
  // After the final header block only trailer fields of a chunked body come:
  // they are no response headers.
  if (t.headers_done) return n;
  const std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {  // a status line starts a new response (after any 1xx)
    t.lines.clear();
    return n;
  }
  if (line != "\r\n" && line != "\n") {
    if (line.front() == ' ' || line.front() == '\t') return n;  // obsolete folding: not kept
    HeaderLine parsed;
    if (parse_header_line(line, parsed)) t.lines.push_back(std::move(parsed));
    return n;
  }
  // Reached at the blank line that ends a header block.
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return n;  // an interim response; the final one follows
  t.headers_done = true;
  t.decision = decide_redirect(status, find_header(t.lines, "location") != nullptr, t.method, t.followed);
  if (t.decision.action != RedirectAction::reply) {
    t.stopped_by_us = true;  // its body is of no use
    // Returning 0 aborts the transfer; run_exchange acts on the decision before it looks at the
    // libcurl result.
    return 0;
  }
  if (const auto* enc = find_header(t.lines, "content-encoding")) {
    const auto value = trim_ascii_space(enc->value);
    t.gzip = value == "gzip" || value == "x-gzip";
  }
  // The decoded body no longer matches these two headers, so the page never sees them.
  if (t.gzip) {
    std::erase_if(t.lines, [](const HeaderLine& h) {
      return equals_ignoring_case(h.name, "content-encoding") || equals_ignoring_case(h.name, "content-length");
    });
    t.gunzip = std::make_unique<GzipReader>();
  }
  return n;
}

// Exceptions must not unwind through libcurl's C code, so an allocation failure becomes a read
// error and an abort.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  try {
    return read_header(t, data, size, count);
  } catch (const std::bad_alloc&) {
    t.read_error = "memory allocation failed";
    return 0;
  }
}

// The lambda stores keep's answer in `more`, so hitting the limit inside a gzip feed ends the
// transfer although feed itself reports no error.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  bool more = true;
  try {
    if (t.gunzip) {
      t.read_error = t.gunzip->feed(data, n, [&](const char* out, std::size_t len) { return more = t.keep(out, len); });
      if (!t.read_error.empty()) more = false;
    } else {
      more = t.keep(data, n);
    }
  } catch (const std::bad_alloc&) {
    t.read_error = "memory allocation failed";
    more = false;
  }
  if (more) return n;
  t.stopped_by_us = true;
  return 0;  // libcurl stops reading here
}

std::string os_error_text(long os_errno) {
  return std::string(std::strerror(static_cast<int>(os_errno))) + " (os error " + std::to_string(os_errno) + ")";
}

// Resolves a location against the URL that got it; empty on failure.
std::string resolve(const std::string& base, const std::string& location) {
  UrlHandle u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return {};
  char* full = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return {};
  std::string out(full);
  curl_free(full);
  return out;
}

// "scheme://host:port" with the default port filled in; empty when the URL cannot be read.
std::string origin_of(const std::string& url) {
  UrlHandle u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string out;
  for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) return {};
    out += ascii_lower(text);
    out += part == CURLUPART_SCHEME ? "://" : part == CURLUPART_HOST ? ":" : "";
    curl_free(text);
  }
  return out;
}

bool is_https(const std::string& url) { return ascii_lower(url.substr(0, 8)) == "https://"; }

bool has_header(const TextMap& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return equals_ignoring_case(h.first, name); });
}

// call_once runs curl_global_init a single time even when several threads arrive here together.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string user_agent() { return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version; }

}  // namespace

ExchangeResult run_exchange(ProxyJob job, const ExchangeOptions& options) {
  init_curl_once();
  std::string url = std::move(job.url);
  std::string method = std::move(job.method);
  std::optional<std::string> body = std::move(job.body);
  const TextMap page_headers = job.headers ? std::move(*job.headers) : TextMap{};

  // A method is sent as the request line's first word: anything but a token
  // (a line break above all) would smuggle text into the request.
  if (!is_token(method)) return failure(url, "Bad Method", "invalid method '" + method + "'");

  Easy easy(curl_easy_init());
  if (!easy) return failure(url, "Network Error", "could not create a client");
  CURL* h = easy.get();
  char errbuf[CURL_ERROR_SIZE];
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // An empty proxy plus a "*" no-proxy list keeps proxy settings from the environment out, so
  // requests go straight to the host.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // Redirects and content decoding stay off in libcurl: the loop below follows redirects by
  // decide_redirect, and on_body needs the raw gzip bytes for GzipReader.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
  const std::string agent = user_agent();
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  HeaderList connect_to;
  for (const auto& entry : options.connect_to) append(connect_to, entry);
  if (connect_to) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);

  bool redirected = false;
  // The page's headers are meant for the backend alone: once a redirect leads
  // to another origin, none of them is sent again on this exchange.
  const std::string first_origin = origin_of(url);
  bool page_headers_dropped = false;
  for (int followed = 0;; ++followed) {
    // The page's headers, checked before anything is sent; a redirect drops the credentials.
    HeaderList list;
    for (const auto& [name, value] : page_headers) {
      if (page_headers_dropped) break;
      const std::string lower = ascii_lower(name);
      // Host and Content-Length are never passed on; libcurl sets them from the URL and the body.
      if (lower == "host" || lower == "content-length") continue;
      if (redirected && (lower == "cookie" || lower == "authorization")) continue;
      // An invalid name or value fails the whole exchange before anything is sent, rather than
      // being left out.
      if (!is_token(name) || !is_sendable_header_value(value)) {
        return failure(url, "Bad Header", "invalid header '" + name + ": " + value + "'");
      }
      // "Name;" is libcurl's way to send an empty value ("Name:" would remove the header).
      append(list, value.empty() ? name + ";" : name + ": " + value);
    }
    const TextMap none;
    const TextMap& sent = page_headers_dropped ? none : page_headers;
    // A page that sends Range or its own accept-encoding gets no added "accept-encoding: gzip", so
    // a ranged response is never requested gzip-encoded.
    if (!has_header(sent, "accept-encoding") && !has_header(sent, "range")) {
      append(list, "accept-encoding: gzip");
    }
    if (body && !has_header(page_headers, "content-type")) append(list, "Content-Type:");  // no form type of libcurl's
    // An empty "Expect:" keeps libcurl from adding Expect: 100-continue when it sends a body.
    if (body && !has_header(page_headers, "expect")) append(list, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // The handle keeps options between rounds, so NOBODY, HTTPGET and CUSTOMREQUEST are reset
    // first; a redirected round then runs without the old method or body.
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      // POSTFIELDS does not copy, so `body` must live until perform returns, which it does in this
      // scope.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // A new Transfer each round starts with empty lines, decision and body; the callbacks reach it
    // through the two data pointers set below.
    Transfer t;
    t.easy = h;
    t.method = method;
    t.followed = followed;
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // Cleared before each perform so a message from an earlier round is never reported.
    errbuf[0] = '\0';
    const CURLcode rc = curl_easy_perform(h);
    // The list is freed at the end of this round, so the handle must not keep pointing at it.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

    if (t.headers_done && t.decision.action == RedirectAction::too_many) {
      return failure(url, "Too Many Redirects", "reached max redirects (" + std::to_string(kRedirectLimit) + ")");
    }
    if (t.headers_done && t.decision.action == RedirectAction::follow) {
      // Never null here: follow is only decided when a location header was present.
      const auto* location = find_header(t.lines, "location");
      std::string next = resolve(url, std::string(trim_ascii_space(location->value)));
      if (next.empty()) return failure(url, "Bad URL", "invalid redirect location");
      // The page's requests and their keys never travel in the clear.
      if (!is_https(next)) {
        return failure(url, "Insecure Redirect", "refused to follow a redirect to " + next + ": only https is allowed");
      }
      if (origin_of(next) != first_origin) page_headers_dropped = true;
      url = std::move(next);
      // The next round sends decide_redirect's method and no body, whatever the status was.
      method = std::move(t.decision.method);
      body.reset();
      redirected = true;
      continue;
    }

    // A write error counts as finished when a callback stopped on purpose, as at the body limit.
    const bool finished = rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t.stopped_by_us);
    // A read error wins over the libcurl code, since the abort it caused appears only as a write
    // error.
    if (!t.read_error.empty()) return t.read_error;
    if (!finished) {
      // Without headers the request itself failed and is reported with a kind; after headers a
      // broken body is reported by its OS error when there is one.
      if (!t.headers_done) {
        return failure(url, kind_of(rc), errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc));
      }
      long os_errno = 0;
      curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
      if (os_errno != 0) return os_error_text(os_errno);
      return std::string(errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc));
    }
    if (!t.headers_done) return failure(url, "Bad Status", "no response");
    // Stopping at the limit leaves the gzip member unfinished on purpose, so only then is a cut
    // member no error.
    if (t.gunzip && t.gunzip->truncated() && !t.limit_reached) return std::string("unexpected end of file");

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    ProxyReply reply;
    reply.status = static_cast<std::uint16_t>(status);
    // Only the final response's lines are here, since each status line cleared the earlier ones.
    reply.headers = reply_headers(t.lines);
    reply.body = std::move(t.body);
    return reply;
  }
}

}  // namespace quorva::proxy
