#include "shell/gtk/transfers.hpp"

#include <map>
#include <mutex>

#include "common/app_origin.hpp"
#include "shell/gtk/page_bridge.hpp"

namespace quorva::shell::gtk {
namespace {

constexpr std::string_view parked_path = "/.quorva/parked/";

struct Parking {
  std::mutex mutex;
  std::map<std::string, ParkedData, std::less<>> items;
};

Parking& parking() {
  static auto* p = new Parking();  // never destroyed: workers may park until the very end
  return *p;
}

}  // namespace

std::string park_for_page(std::string bytes, std::string content_type) {
  const std::string name = make_bridge_key();  // 256 random bits: not to be guessed by other documents
  {
    std::lock_guard lock(parking().mutex);
    parking().items.emplace(name, ParkedData{std::move(bytes), std::move(content_type)});
  }
  return std::string(app_origin) + std::string(parked_path) + name;
}

std::optional<ParkedData> take_parked(std::string_view url) {
  const std::string prefix = std::string(app_origin) + std::string(parked_path);
  if (!url.starts_with(prefix)) return std::nullopt;
  const std::string_view name = url.substr(prefix.size());
  std::lock_guard lock(parking().mutex);
  auto it = parking().items.find(name);
  if (it == parking().items.end()) return std::nullopt;
  ParkedData data = std::move(it->second);
  parking().items.erase(it);
  return data;
}

}  // namespace quorva::shell::gtk
