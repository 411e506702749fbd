// The day overview and the finances view in the real window (WebKitGTK), with
// the time zone set west of UTC: stored calendar dates keep their day; the
// display face comes from the program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

// An open invoice due on 5 January 2025, one paid on 1 March, one Revolut income in March.
const char* const kState = R"({
  "invoices": [
    {"id": "o", "number": "RE-7", "customer": "Westwind", "date": "2025-01-02", "due": "2025-01-05",
     "category": "Models", "items": [{"desc": "", "qty": 1, "price": 100}], "status": "open"},
    {"id": "p", "number": "RE-8", "customer": "Ostwind", "date": "2025-01-02", "due": "",
     "category": "Models", "items": [{"desc": "", "qty": 1, "price": 100}], "status": "paid", "paidAt": "2025-03-01"}
  ],
  "statements": [
    {"src": "Revolut", "date": "2025-03-01", "amount": 250, "name": "Kunde", "purpose": "", "ref": "r1"}
  ],
  "profile": {"name": "<b>Ada</b> Lovelace"}
})";

class HeuteWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Read by the web process when it starts: the page runs west of UTC.
    setenv("TZ", "America/Los_Angeles", 1);
    backend_ = new HttpsBackend();
    app_ = new RunningApp(start_app(backend_->options()));
    seed();
  }
  static void TearDownTestSuite() {
    // The page's start-up loads of jobs and news go through the backend: let
    // them end before the backend and the window go away.
    gtkshell::spin_until(
        [] {
          auto r = gtkshell::evaluate(app_->view, "return JOBS_STATE !== 'loading' && NEWS_STATE !== 'loading';",
                                      std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        std::chrono::seconds(10));
    delete app_;
    delete backend_;
  }

  // Stores the state and loads the page again, which starts from it.
  static void seed() {
    eval(*app_, "__quorvaStore.write(" + json(std::string(kState)).dump() +
                    "); window.__seeded = 1; setTimeout(() => location.reload(), 0); return true;");
    const bool ready = gtkshell::spin_until(
        [] {
          auto r = gtkshell::evaluate(app_->view,
                                      "return !window.__seeded && document.readyState === 'complete' && "
                                      "!!document.querySelector('#main .heutekpis');",
                                      std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(ready) << "the page did not come back with the day overview";
  }

  // Shows `hash` and waits until `selector` is in the main area.
  static void show(const std::string& hash, const std::string& selector) {
    eval(*app_, "location.hash = " + json(hash).dump() + "; return true;");
    const bool drawn = gtkshell::spin_until(
        [&] {
          auto r = gtkshell::evaluate(app_->view, "return !!document.querySelector(" + json(selector).dump() + ");",
                                      std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(drawn) << selector;
  }

  static HttpsBackend* backend_;
  static RunningApp* app_;
};
HttpsBackend* HeuteWindow::backend_ = nullptr;
RunningApp* HeuteWindow::app_ = nullptr;

TEST_F(HeuteWindow, StartsOnTheDayOverviewWithTheNameAsText) {
  show("#heute", "#main .heutekpis");
  const json seen = eval(*app_,
                         "const h = document.querySelector('#main h1');"
                         "return {title: h.textContent, bold: h.querySelectorAll('b').length,"
                         " cards: document.querySelectorAll('#main .heutekpis .kpi').length,"
                         " offset: new Date(2025, 0, 5).getTimezoneOffset()};");
  EXPECT_GT(seen["offset"].get<int>(), 0) << "the page should run west of UTC";
  EXPECT_EQ(seen["cards"], 5);
  EXPECT_EQ(seen["bold"], 0);
  EXPECT_NE(seen["title"].get<std::string>().find(", <b>Ada</b>"), std::string::npos) << seen["title"];
}

// The display face is the program's own: its faces load from the program's
// files, and no style sheet comes from anywhere else.
TEST_F(HeuteWindow, TheDisplayFaceLoadsFromTheProgramsOwnFiles) {
  const json seen = eval(*app_,
                         "const faces = [...document.fonts].filter((f) => f.family.replace(/\"/g, '') === 'Unbounded');"
                         "await Promise.all(faces.map((f) => f.load().catch(() => null)));"
                         "return {loaded: [...new Set(faces.filter((f) => f.status === 'loaded').map((f) => f.weight))].sort(),"
                         " failed: faces.filter((f) => f.status !== 'loaded').length,"
                         " swap: faces.every((f) => f.display === 'swap'),"
                         " outside: [...document.styleSheets].map((s) => s.href || '')"
                         "   .filter((h) => h && !h.startsWith(location.origin + '/'))};");
  EXPECT_EQ(seen["loaded"], json::array({"400", "700", "800"})) << seen.dump();
  EXPECT_EQ(seen["failed"], 0) << seen.dump();
  EXPECT_EQ(seen["swap"], true);
  EXPECT_EQ(seen["outside"], json::array()) << seen.dump();
}

TEST_F(HeuteWindow, FinancesShowStoredDatesOnTheirDay) {
  show("#finanzen", "#main .bars");
  const json seen = eval(*app_,
                         "const rows = [...document.querySelectorAll('#main .fingrid > .card .row .sub')];"
                         "return {subs: rows.map((r) => r.textContent),"
                         " bars: document.querySelectorAll('#main .bars .bcol').length,"
                         " eyebrow: document.querySelector('#main .eyebrow').textContent};");
  EXPECT_EQ(seen["bars"], 12);
  EXPECT_EQ(seen["eyebrow"], "Umsatz aus Revolut Business");
  const auto subs = seen["subs"].dump();
  EXPECT_NE(subs.find("RE-7 · fällig 5. Jan. 2025"), std::string::npos) << subs;
  EXPECT_NE(subs.find("RE-8 · 1. März 2025"), std::string::npos) << subs;
}

}  // namespace
