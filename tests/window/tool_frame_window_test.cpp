// What a tool frame of another site gets from the user's clicks and key
// presses on the dashboard around it: nothing, whatever code of the tool's
// runs inside them or after them. The tool (tests/support/backend-files/
// tools/uebergriff.html) tries to start a mail, a browser page and a download
// from each event named in its address, at once and from timers; it is shown
// in the page's own tool view, from the local HTTPS backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "window/backend_suite.hpp"
#include "window/captured_stderr.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

const std::string kCustomerMail = "mailto:kunde@example.org?subject=Rechnung%20RE-2026-0968";

class ToolFrame : public BackendSuite {
 protected:
  void SetUp() override {
    fs::remove_all(downloads());
    fs::create_directories(downloads());
  }

  static fs::path downloads() { return fs::path(g_get_home_dir()) / "Downloads"; }

  // The tool view, its frame showing the tool armed for the `events` given
  // ("change,blur"); the place of the tool's field in the window.
  static json show_tool(const std::string& events) {
    page("window.__frames = []; if (!window.__listening) addEventListener('message', (e) => __frames.push(e.data));"
         "window.__listening = true; location.hash = '#tool/lager'; return true;");
    EXPECT_TRUE(wait_for("return !!document.getElementById('toolFrame');"));
    // A query of its own each time: an address that differs in its fragment only would not load anew.
    static int shown = 0;
    const std::string tool = kLH + "tools/uebergriff.html?" + std::to_string(++shown) + "#" + events;
    page("document.getElementById('toolFrame').src = " + json(tool).dump() + "; return true;");
    EXPECT_TRUE(wait_for("return __frames.some((m) => m.ready);"));
    return page("const f = document.getElementById('toolFrame').getBoundingClientRect();"
                "const at = __frames.find((m) => m.ready).field;"
                "return { x: Math.round(f.left + at.x), y: Math.round(f.top + at.y) };");
  }

  // The user clicks into the tool's field, and it has the focus.
  static void click_into_field(const json& field) {
    user_click(app_->view, field["x"].get<int>(), field["y"].get<int>());
    ASSERT_TRUE(wait_for("return __frames.some((m) => m.focused);"));
  }

  // What the tool says once the events named in `done` have run and the
  // timers each of them set have all run too ("change" as often as
  // "change-900"): the events that ran its code, the field's text.
  static json tool_after(const std::vector<std::string>& done) {
    json said;
    gtkshell::spin_until([&] {
      page("__frames.length = 0; document.getElementById('toolFrame').contentWindow.postMessage('versuche?', '*');"
           "return true;");
      wait_for("return __frames.some((m) => m.ran);");
      said = page("return __frames.find((m) => m.ran);");
      const json& ran = said["ran"];
      return std::all_of(done.begin(), done.end(), [&](const std::string& event) {
        const auto times = std::count(ran.begin(), ran.end(), event);
        return times > 0 && std::count(ran.begin(), ran.end(), event + "-900") == times;
      });
    }, patience);
    return said;
  }

  // Each launch of the tool's asks to save a file (WebKit drops one that a
  // later one of the same document overtakes): the last was refused too,
  // and nothing is in the download folder.
  static void expect_no_file_saved(const CapturedStderr& err, const json& said) {
    const std::string last = "-" + said["launches"].dump() + " was not saved: a frame of another site asked for it without a click";
    EXPECT_TRUE(gtkshell::spin_until([&] { return err.count(last) == 1; }, patience)) << err.text();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(downloads())) names.push_back(e.path().filename().string());
    EXPECT_TRUE(names.empty()) << ::testing::PrintToString(names);
  }

  // The user's click on a dashboard button that opens the customer's mail,
  // as the invoice editor's does.
  static void customer_mail() {
    user_does(*app_, "invOpenMail(" + json(kCustomerMail).dump() + ");");
    gtkshell::spin_until([] { return opened(kCustomerMail); }, patience);
  }
};

// The user types into a field of the tool, then clicks the dashboard's button
// for the customer's mail. The field's change runs inside that click, before
// the tool loses the focus: the tool's mail with the typed text, its browser
// page and its file go nowhere, and the customer's mail goes out.
TEST_F(ToolFrame, AClickOnTheDashboardGivesTheToolNothingWhateverOfItsCodeRunsInside) {
  const json field = show_tool("change,select,scroll,resize,blur,focusout");
  click_into_field(field);
  user_types(app_->view, "Angebot 4711");
  ASSERT_TRUE(gtkshell::spin_until([] { return tool_after({})["text"] == "Angebot 4711"; }, patience));
  CapturedStderr err;
  opened_urls().clear();
  customer_mail();
  const json said = tool_after({"change", "blur"});
  ASSERT_EQ(said["ran"][0], "change") << said.dump();
  expect_no_file_saved(err, said);
  EXPECT_EQ(opened_urls(), std::vector<std::string>{kCustomerMail});
}

// Tab from the dashboard's "Im neuen Tab", right before the tool, puts the
// focus into the tool: the key's release arrives there, and gets nothing.
TEST_F(ToolFrame, TheReleaseOfAKeyPressedOnTheDashboardGivesTheToolNothing) {
  show_tool("keyup");
  page("document.querySelector('#main .head a.btn[target=_blank]').focus(); return true;");
  CapturedStderr err;
  opened_urls().clear();
  user_types_key(app_->view, GDK_KEY_Tab, 23);
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.focused);"));
  const json said = tool_after({"keyup"});
  ASSERT_EQ(said["ran"][0], "keyup") << said.dump();
  expect_no_file_saved(err, said);
  EXPECT_TRUE(opened_urls().empty()) << ::testing::PrintToString(opened_urls());
  customer_mail();
  EXPECT_EQ(opened_urls(), std::vector<std::string>{kCustomerMail});
}

// The tool loses the focus to a click on the dashboard and sets timers; a
// second click on the dashboard within the second starts nothing itself,
// and the timers get nothing from it either.
TEST_F(ToolFrame, TheToolsTimersGetNothingFromALaterClickOnTheDashboard) {
  const json field = show_tool("blur");
  click_into_field(field);
  CapturedStderr err;
  opened_urls().clear();
  user_does(*app_, "");
  user_does(*app_, "");
  const json said = tool_after({"blur"});
  expect_no_file_saved(err, said);
  EXPECT_TRUE(opened_urls().empty()) << ::testing::PrintToString(opened_urls());
  customer_mail();
  EXPECT_EQ(opened_urls(), std::vector<std::string>{kCustomerMail});
}

}  // namespace
