/*
 * Holds named byte strings under one mutex, each with an owner and a deadline of keep_for after it
 * was parked. park and take sweep out expired items first, so take never hands out an expired item
 * even when drop_expired is not called.
 */
#include "shell/parking_lot.hpp"

namespace quorva::shell {

ParkingLot::ParkingLot(std::chrono::steady_clock::duration keep_for, Clock now)
    : keep_for_(keep_for), now_(std::move(now)) {}

void ParkingLot::park(std::string name, std::string bytes, std::string owner) {
  // The clock is read before the lock is taken.
  const auto now = now_();
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
  // Parking under a name already in use replaces its bytes, its owner and its deadline.
  items_.insert_or_assign(std::move(name), Item{std::move(bytes), std::move(owner), now + keep_for_});
}

std::optional<std::string> ParkingLot::take(std::string_view name) {
  const auto now = now_();
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
  auto it = items_.find(name);
  if (it == items_.end()) return std::nullopt;
  std::string bytes = std::move(it->second.bytes);
  items_.erase(it);
  return bytes;
}

void ParkingLot::drop_owner(std::string_view owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(items_, [owner](const auto& kv) { return kv.second.owner == owner; });
}

void ParkingLot::drop_expired() {
  const auto now = now_();
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
}

void ParkingLot::drop_expired_locked(std::chrono::steady_clock::time_point now) {
  // An item whose deadline equals now counts as expired.
  std::erase_if(items_, [now](const auto& kv) { return kv.second.deadline <= now; });
}

// Expired items that no call has swept out yet still count here.
std::size_t ParkingLot::bytes_held() const {
  std::lock_guard lock(mutex_);
  std::size_t total = 0;
  for (const auto& [name, item] : items_) total += item.bytes.size();
  return total;
}

}  // namespace quorva::shell
