/*
 * Tests ParkingLot with a clock the test moves by hand. Parked data can be taken once, and only
 * before its time to live has passed. Expired entries are never handed out and are swept by
 * drop_expired or by the next park. bytes_held adds up the sizes of the parked data, and
 * drop_owner removes only the entries of one owner.
 */
#include <gtest/gtest.h>

#include "shell/parking_lot.hpp"

using quorva::shell::ParkingLot;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  ParkingLot::Clock clock() {
    // The lambda captures `this`, so the FakeClock must outlive the lot; moving `now` forward
    // moves the lot's time.
    return [this] { return now; };
  }
};

}  // namespace

TEST(ParkingLot, DataIsTakenOnceAndOnlyBeforeItsDeadline) {
  FakeClock t;
  ParkingLot lot(30s, t.clock());
  lot.park("a", "antwort", "main");
  lot.park("b", std::string(1000, 'x'), "main");
  // 7 bytes of "antwort" plus 1000: only the data counts, not keys or owners.
  EXPECT_EQ(lot.bytes_held(), 1007u);

  t.now += 29s;
  EXPECT_EQ(lot.take("a"), "antwort");
  // A take removes the entry, so a second take finds nothing.
  EXPECT_EQ(lot.take("a"), std::nullopt);

  // At the deadline it is gone, and so are its bytes, even with nothing taken.
  t.now += 1s;
  // At exactly 30s the entry counts as expired, so the deadline itself is already too late.
  lot.drop_expired();
  EXPECT_EQ(lot.bytes_held(), 0u);
  EXPECT_EQ(lot.take("b"), std::nullopt);
}

TEST(ParkingLot, ExpiredDataIsNeverHandedOutEvenBeforeASweep) {
  FakeClock t;
  ParkingLot lot(30s, t.clock());
  lot.park("old", "x", "main");
  t.now += 31s;
  EXPECT_EQ(lot.take("old"), std::nullopt);
  // Parking anew clears what has expired meanwhile.
  lot.park("stale", std::string(100, 's'), "main");
  t.now += 40s;
  lot.park("new", "n", "main");
  // "stale" was parked at 31s and expires at 61s; parking "new" at 71s sweeps it, leaving only the
  // 1 byte of "new".
  EXPECT_EQ(lot.bytes_held(), 1u);
}

TEST(ParkingLot, AGoneDocumentTakesOnlyItsOwnDataAlong) {
  FakeClock t;
  ParkingLot lot(30s, t.clock());
  lot.park("a", "1", "main");
  lot.park("b", "22", "main");
  lot.park("c", "333", "other");
  lot.drop_owner("main");
  // Dropping "main" takes away a and b (3 bytes), leaving only c's 3 bytes.
  EXPECT_EQ(lot.bytes_held(), 3u);
  EXPECT_EQ(lot.take("a"), std::nullopt);
  EXPECT_EQ(lot.take("c"), "333");
}
