// Statement imports at scale in the real window, whose state lives in a file
// of the host's: every booking is kept (no cap as in a plain browser), and
// 50,000 bookings are saved, loaded at the next start and drawn in the
// finances view. Each run of the program is a child process of this binary
// on the binary's own data folder (run-isolated.sh).
#include <gtest/gtest.h>

#include <string>

#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;

namespace {

// `count` bookings of source "Kontoauszug", as the import stores them, the
// newest `newest` (YYYY-MM-DD) and one day older every 24 bookings.
std::string stored_bookings(int count, const std::string& newest) {
  return "Array.from({ length: " + std::to_string(count) + " }, (_, i) => {"
         "  const d = new Date(Date.parse('" + newest + "T12:00:00Z') - Math.floor(i / 24) * 86400000);"
         "  const date = d.toISOString().slice(0, 10);"
         "  return { date, amount: i % 3 ? -(5 + i % 90) : 100 + i % 900, name: 'Firma ' + i % 40,"
         "           purpose: 'Buchung ' + i, ref: 'Kontoauszug|alt-' + i, src: 'Kontoauszug' }; })";
}

// The bookings the host's file holds (read through the page, which waits for the last write).
const char* const kStoredCount = "JSON.parse(__quorvaStore.read()).statements.length";

}  // namespace

TEST(ImportStep, DISABLED_KeepEveryBooking) {
  RunningApp app = start_app();
  // 3,000 stored, then 1,200 older ones imported: a cap of 3,000 would drop every new one.
  const json r = eval(app, "S.statements = " + stored_bookings(3000, "2026-11-30") + R"(;
      if (!save()) return 'not saved';
      const lines = ['Buchungstag;Name;Verwendungszweck;Betrag'];
      for (let i = 0; i < 1200; i++) lines.push(`${1 + i % 28}.0${1 + i % 9}.2019;Kunde ${i};Rechnung ${i};${i % 2 ? '-' : ''}${10 + i},00`);
      document.getElementById('toast').textContent = '';
      await importStatement(new Blob([lines.join('\n')]), 'Kontoauszug');
      return { kept: S.statements.length, stored: )" + kStoredCount + R"(,
               oldest: S.statements.at(-1).date, toast: document.getElementById('toast').textContent };)");
  EXPECT_EQ(r["kept"], 4200) << r.dump();
  EXPECT_EQ(r["stored"], 4200);
  EXPECT_EQ(r["oldest"], "2019-01-01");
  EXPECT_EQ(r["toast"], "Kontoauszug: 1.200 Buchungen gelesen");
  close_like_the_user(app);
}

TEST(ImportStep, DISABLED_StoreFiftyThousand) {
  RunningApp app = start_app();
  const json r = eval(app, "S.statements = " + stored_bookings(50000, "2026-11-30") +
                               "; return { saved: save(), stored: " + kStoredCount + " };");
  EXPECT_EQ(r, json::parse(R"({"saved": true, "stored": 50000})"));
  close_like_the_user(app);
}

TEST(ImportStep, DISABLED_LoadDrawAndAddToFiftyThousand) {
  RunningApp app = start_app();
  const json r = eval(app, std::string(R"(
      const loaded = S.statements.length;
      location.hash = '#finanzen';
      while (!document.querySelector('#main [data-lazy=accounts] .row')) {
        await new Promise((r) => setTimeout(r, 20));
      }
      const shown = document.querySelector('#main .stamt').textContent;
      await importStatement(new Blob(['Buchungstag;Name;Betrag\n01.12.2026;Neu;5,00\n']), 'Kontoauszug');
      return { loaded, shown, after: S.statements.length, stored: )") +
                               kStoredCount + ", first: S.statements[0].name };");
  EXPECT_EQ(r["loaded"], 50000) << r.dump();
  EXPECT_FALSE(r["shown"].get<std::string>().empty());
  EXPECT_EQ(r["after"], 50001);
  EXPECT_EQ(r["stored"], 50001);
  EXPECT_EQ(r["first"], "Neu");
  close_like_the_user(app);
}

TEST(ImportRuns, TheDesktopWindowKeepsEveryImportedBooking) {
  ASSERT_EQ(run_step_in_child("ImportStep", "DISABLED_KeepEveryBooking"), 0);
}

TEST(ImportRuns, FiftyThousandBookingsAreSavedLoadedAndDrawn) {
  ASSERT_EQ(run_step_in_child("ImportStep", "DISABLED_StoreFiftyThousand"), 0);
  ASSERT_EQ(run_step_in_child("ImportStep", "DISABLED_LoadDrawAndAddToFiftyThousand"), 0);
}
