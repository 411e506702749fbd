// The page is German: its date and number fields show, read and write German
// dates and numbers whatever the desktop's language. Here the desktop is an
// English one without a locale of its own (LANG=C), as the issue saw it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

class FormControls : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    // Before the program and its web process start: they read the desktop's language then.
    setenv("LANGUAGE", "en_US", 1);
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    AppSuite::SetUpTestSuite();
    page("document.getElementById('welcome')?.remove(); location.hash = '#rechnungen'; newInvoice();"
         "EDIT.date = '2026-11-27'; EDIT.items[0].qty = 1; render(); return true;");
    // The new invoice puts the focus into its first field a moment later.
    gtkshell::spin_until([] { return page("return document.activeElement.dataset.f === 'customer';") == true; },
                         patience);
  }

  // A real click into the first field matching `selector`.
  static void click_into(const std::string& selector) {
    const json at = page("const e = document.querySelector(" + json(selector).dump() + ");"
                         "e.scrollIntoView({ block: 'center' }); const r = e.getBoundingClientRect();"
                         "return { x: Math.round(r.left + 12), y: Math.round(r.top + r.height / 2) };");
    user_click(app_->view, at["x"].get<int>(), at["y"].get<int>());
    ASSERT_TRUE(gtkshell::spin_until([&] {
      return page("return document.activeElement === document.querySelector(" + json(selector).dump() + ");") == true;
    }, patience));
  }
};

// The date field's parts stand in the German order, day first: the arrow key
// on its first part changes the day (on an English desktop, the month). The
// field gets the focus as Tab gives it, on its first part (a click would open
// the desktop's calendar too, which may take the key).
TEST_F(FormControls, TheDateFieldHasTheDayFirst) {
  page("document.querySelector('[data-f=number]').focus(); return true;");
  user_types_key(app_->view, GDK_KEY_Tab, 23);
  ASSERT_TRUE(gtkshell::spin_until([] {
    return page("return document.activeElement === document.querySelector('[data-f=date]');") == true;
  }, patience));
  user_types_key(app_->view, GDK_KEY_Up, 111);
  std::string date;
  gtkshell::spin_until([&] {
    date = page("return document.querySelector('[data-f=date]').value;").get<std::string>();
    return date != "2026-11-27";
  }, patience);
  EXPECT_EQ(date, "2026-11-28");
  EXPECT_EQ(page("return EDIT.date;"), "2026-11-28");
}

// A quantity typed the German way, with a decimal comma, is read as that
// number and shown with the comma again.
TEST_F(FormControls, ANumberFieldReadsADecimalComma) {
  click_into("[data-it='0'][data-k=qty]");
  page("document.activeElement.select(); return true;");
  user_types(app_->view, "2,5");
  EXPECT_TRUE(gtkshell::spin_until([] { return page("return EDIT.items[0].qty;") == 2.5; }, patience))
      << page("return [document.activeElement.value, EDIT.items[0].qty];").dump();
  EXPECT_EQ(page("return document.querySelector('[data-it=\"0\"][data-k=qty]').value;"), "2.5");
}

}  // namespace
