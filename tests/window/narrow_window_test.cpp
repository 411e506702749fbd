// The real window at its smallest size with the desktop's text at 160 %: the
// web view zooms the page, which then has the room of a narrow window and
// draws its narrow layout. The search, Ctrl+F and the whole sidebar stay in
// reach there, by real key presses and clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

class NarrowWindow : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    // Read when GTK opens the display, as a desktop's large text setting is.
    setenv("GDK_DPI_SCALE", "1.6", 1);
    AppSuite::SetUpTestSuite();
    GtkWindow* w = app_->shell->window("main");
    GtkWidget* view = GTK_WIDGET(app_->view);
    int polls = 0;
    gtk_window_unmaximize(w);
    ASSERT_TRUE(gtkshell::spin_until(
        [&] {
          if (gtk_window_is_maximized(w)) {
            if (++polls % 250 == 0) gtk_window_unmaximize(w);
            return false;
          }
          gtk_window_resize(w, 960, 600);
          return gtk_widget_get_allocated_width(view) == 960 && gtk_widget_get_allocated_height(view) == 600;
        },
        patience));
    ASSERT_TRUE(gtkshell::spin_until(
        [] {
          auto r = gtkshell::evaluate(app_->view, "return innerWidth <= 900;", std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        patience))
        << "the page did not get the room of a narrow window";
    // The welcome overlay covers the page for its first seconds.
    ASSERT_TRUE(wait_for("!document.getElementById('welcome')"));
  }

  // The centre of the first element matching `selector` in window pixels, or
  // nothing when a click there would not land on it.
  static json centre_of(const std::string& selector) {
    const json at = page("const e = document.querySelector(" + json(selector).dump() + ");"
                         "if (!e) return null;"
                         "e.scrollIntoView({ block: 'nearest', inline: 'nearest' });"
                         "const r = e.getBoundingClientRect();"
                         "const x = r.left + r.width / 2, y = r.top + r.height / 2;"
                         "const hit = document.elementFromPoint(x, y);"
                         "return r.width > 0 && hit && e.contains(hit) ? { x, y } : null;");
    if (at.is_null()) return at;
    // The zoom that the text setting gives: window pixels per CSS pixel.
    const double zoom = gtk_widget_get_allocated_width(GTK_WIDGET(app_->view)) / page("return innerWidth;").get<double>();
    return {{"x", std::lround(at["x"].get<double>() * zoom)}, {"y", std::lround(at["y"].get<double>() * zoom)}};
  }

  static bool wait_for(const std::string& condition) {
    return gtkshell::spin_until(
        [&] {
          auto r = gtkshell::evaluate(app_->view, "return !!(" + condition + ");", std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        patience);
  }
};

TEST_F(NarrowWindow, CtrlFReachesTheSearchField) {
  page("location.hash = '#heute'; document.activeElement.blur(); return true;");
  ASSERT_FALSE(centre_of("#q").is_null()) << "the search field is not there to be used";
  user_types_key(app_->view, GDK_KEY_f, 41, GDK_CONTROL_MASK);
  EXPECT_TRUE(wait_for("document.activeElement && document.activeElement.id === 'q'")) << "Ctrl+F did not reach the search";
  page("const q = document.getElementById('q'); q.value = ''; q.blur(); return true;");
}

TEST_F(NarrowWindow, MehrOpensTheCompanyAppsToolsAndQuickStart) {
  page("location.hash = '#heute'; return true;");
  const json more = centre_of("#sideMore");
  ASSERT_FALSE(more.is_null()) << "no \"Mehr\" to click";
  user_click(app_->view, more["x"], more["y"]);
  ASSERT_TRUE(wait_for("document.querySelector('.side').classList.contains('more')"));
  // Every link of the panel, scrolled to, is there to be clicked.
  const json seen = page(
      "const links = [...document.querySelectorAll('#webapps a, #tools a, #quick a')];"
      "const covered = links.filter((e) => {"
      "  e.scrollIntoView({ block: 'nearest', inline: 'nearest' });"
      "  const r = e.getBoundingClientRect();"
      "  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
      "  return !(r.width > 0 && hit && e.contains(hit));"
      "}).map((e) => e.textContent);"
      "return { links: links.length, covered };");
  EXPECT_GT(seen["links"].get<int>(), 20) << seen.dump();
  EXPECT_EQ(seen["covered"], json::array()) << seen.dump();
  // A tool chosen by a real click shows its page and closes the panel.
  const json tool = centre_of("#tools a");
  ASSERT_FALSE(tool.is_null());
  const std::string hash = page("return document.querySelector('#tools a').getAttribute('href');");
  user_click(app_->view, tool["x"], tool["y"]);
  EXPECT_TRUE(wait_for("location.hash === " + json(hash).dump() + " && !document.querySelector('.side').classList.contains('more')"));
}

}  // namespace
