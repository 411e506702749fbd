// Data waiting for the page to fetch it once (a large command answer, dropped
// files). Nothing waits for ever: an item goes when it is taken, when its
// deadline passes, or when the documents it was for go away.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quorva::shell {

class ParkingLot {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ParkingLot(std::chrono::steady_clock::duration keep_for,
                      Clock now = [] { return std::chrono::steady_clock::now(); });

  // Keeps `bytes` under `name` for the documents of `owner` (a web view).
  void park(std::string name, std::string bytes, std::string owner);
  // The bytes under `name`, taken out; none when there are none or their deadline has passed.
  std::optional<std::string> take(std::string_view name);
  // Everything kept for `owner`: its document or its web process has gone.
  void drop_owner(std::string_view owner);
  // Everything whose deadline has passed.
  void drop_expired();

  std::size_t bytes_held() const;
  std::chrono::steady_clock::duration keep_for() const { return keep_for_; }

 private:
  struct Item {
    std::string bytes;
    std::string owner;
    std::chrono::steady_clock::time_point deadline;
  };
  void drop_expired_locked(std::chrono::steady_clock::time_point now);

  const std::chrono::steady_clock::duration keep_for_;
  const Clock now_;
  mutable std::mutex mutex_;
  std::map<std::string, Item, std::less<>> items_;
};

}  // namespace quorva::shell
