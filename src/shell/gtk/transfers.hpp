// Large data for the page (a big command answer, dropped files) is not pushed
// through the web view's message channels, which copy and convert it on the
// main thread in one piece. It is parked here under a random address of the
// application's own origin, and the page fetches it once; the web view then
// reads it in small pieces. What the page does not fetch in time, or what was
// for a document that has gone, is dropped.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorva::shell::gtk {

// How long parked data waits for the page's fetch.
inline constexpr std::chrono::seconds parked_lifetime{30};

// Parks `bytes` for the documents of the web view labelled `owner` and gives
// the address (on the application's origin) the page fetches it from, once.
std::string park_for_page(std::string bytes, std::string owner);

// The data parked under the path of `url`, taken out; none for any other address.
std::optional<std::string> take_parked(std::string_view url);

// Whether `url` is a parked address (taken, expired or never parked among them).
bool is_parked_address(std::string_view url);

// Drops what waits for the web view labelled `owner`: its document or its web
// process has gone.
void drop_parked_for(std::string_view owner);

// Everything waiting, in bytes.
std::size_t parked_bytes();

// The headers of every parked answer: bytes to read, never a document to run,
// whatever they hold (a dropped SVG or HTML file among them).
const std::vector<std::pair<std::string, std::string>>& parked_headers();

}  // namespace quorva::shell::gtk
