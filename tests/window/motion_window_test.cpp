// The highlighted buttons' endless motion in the real window: it runs while
// the window has the focus and stands still while another window has it.
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

class MotionWindow : public AppSuite {
 protected:
  // The play states of the animations on the view's highlighted buttons, joined.
  static std::string motion() {
    return page(
               "const states = [...document.querySelectorAll('#main .magic')]"
               "  .flatMap((b) => b.getAnimations({ subtree: true })).map((a) => a.playState);"
               "return [...new Set(states)].join(',');")
        .get<std::string>();
  }
  static bool motion_becomes(const std::string& want) {
    return gtkshell::spin_until([&] { return motion() == want; }, patience);
  }
};

TEST_F(MotionWindow, HighlightedButtonsMoveOnlyWhileTheWindowHasTheFocus) {
  page("document.getElementById('welcome')?.remove(); location.hash = '#rechnungen'; return true;");
  GtkWindow* main = app_->shell->window("main");
  gtk_window_present(main);
  ASSERT_TRUE(motion_becomes("running")) << motion();

  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  gtk_window_present(GTK_WINDOW(other));
  EXPECT_TRUE(motion_becomes("paused")) << motion();

  gtk_widget_destroy(other);
  gtk_window_present(main);
  EXPECT_TRUE(motion_becomes("running")) << motion();
}

}  // namespace
