// The jobs view in the real window: the calendar comes from the local HTTPS
// backend through the page's bridge and lh_fetch, the cards appear, and the
// chat links of the cards and of the contact pop-up reach the link opener.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

// Both tests share the suite's running window, so the second loads the jobs again only when none
// are there yet. Each script switches to #jobs and waits for hashchange only when the hash
// differs, because setting the same hash fires no event and the wait would never end. The link
// opener is reached asynchronously, so the chat test clears opened_urls and then polls it.
class JobsWindow : public AppSuite {};

// rfind(prefix, 0) == 0 tests whether a URL starts with prefix, so an opened URL may carry more
// text after the expected part.
bool opened(const std::string& prefix) {
  const auto& urls = opened_urls();
  return std::any_of(urls.begin(), urls.end(), [&](const std::string& u) { return u.rfind(prefix, 0) == 0; });
}

TEST_F(JobsWindow, LoadsTheCalendarFromTheBackendThroughTheBridgeAndShowsTheJobs) {
  const json r = page(R"(
      await loadJobs();
      if (location.hash !== '#jobs') {
        await new Promise((r) => { addEventListener('hashchange', r, { once: true }); location.hash = '#jobs'; });
      }
      return {
        state: JOBS_STATE,
        titles: JOBS.map((j) => j.title),
        taken: JOBS.map((j) => jTaken(j)),
        cards: [...document.querySelectorAll('#main .job h3')].map((h) => h.textContent),
        cached: JSON.parse(localStorage.getItem(KEY + '.jobs')).jobs.length,
        count: document.querySelector('#nav [data-id="jobs"] .cnt').textContent,
      };)");
  EXPECT_EQ(r["state"], "ok");
  EXPECT_EQ(r["titles"], json::array({"Musikvideo Dreh – Studio Nord", "Messestand Aufbau", "Multicam DJ Set – Clubnacht",
                                      "Fotoshooting Models (noch unbesetzt)"}));
  // Only the third job counts as taken, which is why the cards below leave it out.
  EXPECT_EQ(r["taken"], json::array({false, false, true, false}));
  // The filter "Offen" is the default: the taken job is not among the cards.
  EXPECT_EQ(r["cards"], json::array({"Musikvideo Dreh – Studio Nord", "Messestand Aufbau",
                                     "Fotoshooting Models (noch unbesetzt)"}));
  EXPECT_EQ(r["cached"], 4);
  // The navigation's counter shows the three open jobs, not the four kept in localStorage.
  EXPECT_EQ(r["count"], "3");
}

TEST_F(JobsWindow, ChatLinksOfTheCardsAndThePopUpOpenInTheSystemBrowser) {
  // Cleared so that the later count of two sees only this test's links.
  opened_urls().clear();
  const json r = page(R"(
      if (!Array.isArray(JOBS) || !JOBS.length) await loadJobs();
      if (location.hash !== '#jobs') {
        await new Promise((r) => { addEventListener('hashchange', r, { once: true }); location.hash = '#jobs'; });
      }
      document.querySelector('#main .job a.btn.magic').click();
      document.getElementById('splBtn').click();
      document.getElementById('splText').value = 'Hallo Meister';
      document.getElementById('splSend').click();
      return { open: document.getElementById('spl').classList.contains('open'), still: location.pathname,
               chat: JOBS_CALENDAR.chat + '/' + JOBS_CALENDAR.tamsel + '?text=' };)");
  // The pop-up closes after sending, and the pathname is unchanged: neither link navigated the
  // window itself.
  EXPECT_EQ(r["open"], false);
  EXPECT_EQ(r["still"], "/quorva-dashboard/index.html");
  // Two entries are expected: the card's chat link, then the pop-up's send.
  ASSERT_TRUE(gtkshell::spin_until([] { return opened_urls().size() >= 2; }, std::chrono::seconds(10)));
  const std::string chat = r["chat"];
  // The card's link carries a prefilled greeting, percent-encoded with %20 for spaces; the second
  // check finds the text typed into the pop-up.
  EXPECT_TRUE(opened(chat + "Hey%20Meister%20Tamsel%2C%20ich%20will%20den%20Job!"));
  EXPECT_TRUE(opened(chat + "Hallo%20Meister"));
}

}  // namespace
