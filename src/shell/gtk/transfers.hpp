// Large data for the page (a big command answer, dropped files) is not pushed
// through the web view's message channels, which copy and convert it on the
// main thread in one piece. It is parked here under a random address of the
// application's own origin, and the page fetches it once; the web view then
// reads it in small pieces.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorva::shell::gtk {

// Parks `bytes` and gives the address (on the application's origin) the page
// fetches it from, once.
std::string park_for_page(std::string bytes, std::string content_type);

struct ParkedData {
  std::string bytes;
  std::string content_type;
};

// The data parked under the path of `url`, taken out; none for any other address.
std::optional<ParkedData> take_parked(std::string_view url);

}  // namespace quorva::shell::gtk
