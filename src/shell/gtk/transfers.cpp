/*
 * Keeps large page data in one process-wide ParkingLot under random names below the application
 * origin's parked path, for the page's single fetch of each. park_for_page stores the bytes with
 * their owner label and arms a one-shot timer that drops expired entries; take_parked and
 * is_parked_address map an address back to its name by the shared prefix; drop_parked_for clears
 * one owner's entries.
 */
#include "shell/gtk/transfers.hpp"

#include <glib.h>

#include "common/app_origin.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/parking_lot.hpp"

namespace quorva::shell::gtk {
namespace {

constexpr std::string_view parked_path = "/.quorva/parked/";

ParkingLot& parking() {
  static auto* lot = new ParkingLot(parked_lifetime);  // never destroyed: workers may park until the very end
  return *lot;
}

std::string parked_prefix() { return std::string(app_origin) + std::string(parked_path); }

}  // namespace

std::string park_for_page(std::string bytes, std::string owner) {
  const std::string name = make_bridge_key();  // 256 random bits: not to be guessed by other documents
  parking().park(name, std::move(bytes), std::move(owner));
  // Frees it at its deadline even when nothing else happens meanwhile.
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(parked_lifetime).count() + 100;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(after),
      [](gpointer) -> gboolean {
        parking().drop_expired();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  return parked_prefix() + name;
}

std::optional<std::string> take_parked(std::string_view url) {
  if (!is_parked_address(url)) return std::nullopt;
  // The name is what follows the prefix, the same string park_for_page parked under.
  return parking().take(url.substr(parked_prefix().size()));
}

bool is_parked_address(std::string_view url) { return url.starts_with(parked_prefix()); }

void drop_parked_for(std::string_view owner) { parking().drop_owner(owner); }

std::size_t parked_bytes() { return parking().bytes_held(); }

const std::vector<std::pair<std::string, std::string>>& parked_headers() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "application/octet-stream"},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy", "default-src 'none'; sandbox"},
      {"Cache-Control", "no-store"},
  };
  return headers;
}

}  // namespace quorva::shell::gtk
