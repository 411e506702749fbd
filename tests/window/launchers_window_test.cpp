// The launchers in the real window: a click on a service tile or link goes to
// the link opener and the window stays on the dashboard.
#include <gtest/gtest.h>

#include <chrono>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

class Launchers : public AppSuite {
 protected:
  // Shows `hash` with the given lists in the state and waits until its view is drawn.
  static void show(const std::string& hash, const std::string& selector) {
    page(R"(
        const w = document.getElementById('welcome'); if (w) w.remove();
        S.apps = [{ id: 'canva', name: 'Canva', url: 'https://canva.example/' },
                  { id: 'bad', name: 'Skript', url: 'javascript:document.title="gelaufen"' }];
        S.messengers = [{ id: 'chat', name: 'Team Chat', url: 'https://chat.example/app' }];
        S.social = [{ id: 's1', platform: 'instagram', handle: 'velmora' }];
        save();
        location.hash = )" + json(hash).dump() + "; render(); return true;");
    ASSERT_TRUE(gtkshell::spin_until(
        [&] { return page("return !!document.querySelector(" + json(selector).dump() + ");") == true; },
        std::chrono::seconds(10)))
        << selector;
  }

  // The user clicks the first element matching `selector`; waits for the opener to be asked `count` times.
  static void click_and_wait(const std::string& selector, size_t count) {
    user_click_on(*app_, selector);
    gtkshell::spin_until([&] { return opened_urls().size() >= count; }, patience);
  }

};

TEST_F(Launchers, TilesAndLinksGoToTheOpenerAndTheDashboardStays) {
  opened_urls().clear();
  show("#apps", "#main .tile[href='https://canva.example/']");
  click_and_wait("#main .tile[href='https://canva.example/']", 1);
  show("#kommunikation", "#main .tile[target='Team Chat']");
  click_and_wait("#main .tile[target='Team Chat']", 2);
  click_and_wait("#main .tile[target='Neue Mail']", 3);
  show("#social", "#main a[target='soc']");
  click_and_wait("#main a[target='soc']", 4);
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://canva.example/", "https://chat.example/app", "mailto:",
                                                     "https://www.instagram.com/velmora/"}));
  const json where = page("return { path: location.pathname, hash: location.hash, title: document.title };");
  EXPECT_EQ(where["path"], "/quorva-dashboard/index.html");
  EXPECT_EQ(where["hash"], "#social");
  EXPECT_EQ(where["title"], "Quorva Dashboard");
}

TEST_F(Launchers, AnAddressThatMustNotBeALinkDoesNothing) {
  show("#apps", "#main .tile.off");
  opened_urls().clear();
  page("document.querySelector('#main .tile.off').click(); return true;");
  // A later click that does reach the opener shows that the first one was handled and left nothing behind.
  click_and_wait("#main .tile[href='https://canva.example/']", 1);
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://canva.example/"}));
  const json where = page("return { path: location.pathname, hash: location.hash, title: document.title };");
  EXPECT_EQ(where["path"], "/quorva-dashboard/index.html");
  EXPECT_EQ(where["hash"], "#apps");
  EXPECT_EQ(where["title"], "Quorva Dashboard");
}

}  // namespace
