// The page by keyboard in the real window, with keys sent as GTK delivers
// the user's: the file pickers open GTK's file dialog from Enter and Space,
// WebKitGTK draws a focus ring that stands out on the dark theme, and the
// invoice editor's buttons stay in view at the window sizes the program allows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;
namespace fs = std::filesystem;

namespace {

// The page has handled what came before once a frame has passed.
const char* const kSettled = "await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))); return true;";

// Keys go through user_types_key as GTK would deliver them, and each press then waits one frame so
// the page has handled it before the next check. tab_to repeats Tab until a selector holds the
// focus. Each test resets the state with stateFrom, save, render and renderNav, then navigates
// with show. A GLib timer answers file dialogs while the test spins. The keycodes passed with each
// keyval are X11 hardware codes on a standard layout (Tab 23, Return 36, Escape 9, space 65, f
// 41).
class KeyboardWindow : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    AppSuite::SetUpTestSuite();
    page("const w = document.getElementById('welcome'); if (w) w.remove(); return true;");
  }

  static void press(guint keyval, guint16 keycode, GdkModifierType modifiers = GdkModifierType(0)) {
    user_types_key(app_->view, keyval, keycode, modifiers);
    page(kSettled);
  }

  // The hashchange wait happens only when the hash really changes, since no event would fire
  // otherwise. The blur leaves no control from the previous view holding the focus.
  static void show(const std::string& hash) {
    page("if (location.hash !== '" + hash + "') await new Promise((r) => {"
         " addEventListener('hashchange', r, { once: true }); location.hash = '" + hash + "'; });"
         "document.activeElement.blur(); return true;");
  }

  // Presses Tab until the element matching `selector` has the focus.
  static bool tab_to(const std::string& selector) {
    const std::string is = "return document.activeElement === document.querySelector(" + json(selector).dump() + ");";
    // Gives up after 120 Tabs and returns false. A selector that matches nothing never equals
    // activeElement, so it always ends there.
    for (int i = 0; i < 120; ++i) {
      press(GDK_KEY_Tab, 23);
      if (page(is) == true) return true;
    }
    return false;
  }

  // Opens `selector`'s file dialog with `key`, picks `file` in it, and waits
  // until the page's message matches `message` (a regular expression).
  static void choose_with_key(const std::string& selector, guint keyval, guint16 keycode, const fs::path& file,
                              const std::string& message) {
    // A failed ASSERT returns from this void helper before any timer is added.
    ASSERT_TRUE(tab_to(selector)) << selector;
    // The toast is emptied so that a message left from an earlier step cannot match.
    page("document.getElementById('toast').textContent = ''; return true;");
    DialogAnswers answer{{}, file.string()};
    // answer_dialogs runs every 100 ms from before the key press, so it is already polling when
    // the modal dialog opens during the spin.
    const guint timer = g_timeout_add(100, answer_dialogs, &answer);
    press(keyval, keycode);
    const bool read = gtkshell::spin_until([&] {
      return page("return new RegExp(" + json(message).dump() + ").test(document.getElementById('toast').textContent);") == true;
    }, patience);
    // The timer holds a pointer to the stack variable answer, so it is removed before answer goes
    // out of scope.
    g_source_remove(timer);
    EXPECT_TRUE(read) << selector << ": " << page("return document.getElementById('toast').textContent;");
    // Exactly one accepted dialog: none means the key opened nothing, and two would mean it opened
    // the dialog twice.
    EXPECT_EQ(answer.accepted, 1) << selector;
  }
};

fs::path write_file(const std::string& name, const std::string& text) {
  // A folder per process id keeps parallel runs from writing each other's files.
  const fs::path dir = fs::temp_directory_path() / ("quorva-keyboard-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / name) << text;
  return dir / name;
}

TEST_F(KeyboardWindow, EnterAndSpaceOnAFilePickerOpenGtksFileDialog) {
  page("S = stateFrom({}); save(); render(); renderNav(); return true;");
  show("#einstellungen");
  const fs::path backup = write_file("sicherung.json", R"({"invoices": [], "profile": {"name": "Kim Tastatur"}})");
  // The label wraps the hidden #restore input; Return on the focused label must open its chooser.
  choose_with_key("#main label:has(#restore)", GDK_KEY_Return, 36, backup, "^Sicherung geladen$");
  EXPECT_EQ(page("return S.profile.name;"), "Kim Tastatur");

  show("#einstellungen");
  const fs::path csv = write_file("sumup.csv",
                                  "Transaktions-ID;Datum;Betrag;Beschreibung\n"
                                  "TX1;02.03.2026;1.190,00;Rechnung RE-2026-0001\n"
                                  "TX2;03.03.2026;-23,79;Tankstelle\n");
  // Space on the SumUp drop label. The CSV's two rows become two bookings in S.statements.
  choose_with_key("#main label[data-drop=\"SumUp\"]", GDK_KEY_space, 65, csv, "^SumUp: 2 Buchungen gelesen$");
  EXPECT_EQ(page("return S.statements.length;"), 2);
}

// WCAG's contrast ratio of two colours given as 0xRRGGBB.
double contrast(unsigned a, unsigned b) {
  auto lum = [](unsigned rgb) {
    // Each channel is linearised as in sRGB: values up to 0.03928 are divided by 12.92, and the
    // rest are raised to 2.4.
    auto ch = [](unsigned v) { const double c = v / 255.0; return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(rgb >> 16 & 255) + 0.7152 * ch(rgb >> 8 & 255) + 0.0722 * ch(rgb & 255);
  };
  const double x = lum(a), y = lum(b);
  // The lighter luminance goes on top, so the order of a and b does not matter. For example, white
  // 0xFFFFFF (1.0) on black (0.0) gives 1.05 / 0.05 = 21. The tests require at least 3.0.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colours on screen at the middle of the focused control's ring (the
// box of `ring`, or of the focused element, grown by the outline's offset and
// half its width) and 6 px further out, behind it.
std::pair<unsigned, unsigned> ring_and_behind(const RunningApp& app, const std::string& ring = "") {
  // Two animation frames pass so the ring is painted before pixels are read. y lies in the middle
  // of the outline above the box: with top 100, offset 2 and width 2, out is 3 and y is 97, and
  // behind is read at 91.
  const json at = eval(app, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                            "const a = document.activeElement;"
                            "const el = " + (ring.empty() ? std::string("a") : "document.querySelector(" + json(ring).dump() + ")") + ";"
                            "const s = getComputedStyle(el), r = el.getBoundingClientRect();"
                            "const out = parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth) / 2;"
                            "return { x: Math.round(r.left + r.width / 2), y: Math.floor(r.top - out) };");
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(app.view));
  auto pixel = [&](int x, int y) {
    GdkPixbuf* p = gdk_pixbuf_get_from_window(w, x, y, 1, 1);
    // A pixel outside the window yields no pixbuf and counts as black (0).
    if (!p) return 0u;
    const guchar* px = gdk_pixbuf_read_pixels(p);
    const unsigned rgb = unsigned(px[0]) << 16 | unsigned(px[1]) << 8 | px[2];
    g_object_unref(p);
    return rgb;
  };
  const int x = at.value("x", 0), y = at.value("y", 0);
  return {pixel(x, y), pixel(x, y - 6)};
}

TEST_F(KeyboardWindow, FocusedControlsShowARingThatStandsOutOnTheDarkTheme) {
  page("S = stateFrom({ invoices: [{ id: 'r-1', number: 'RE-2026-0001', customer: 'Ring GmbH', status: 'open',"
       " items: [{ desc: 'Dreh', qty: 1, price: 100 }] }] }); save(); render(); renderNav(); return true;");
  show("#rechnungen");
  // Ctrl+F: the search field's pill.
  press(GDK_KEY_f, 41, GDK_CONTROL_MASK);
  ASSERT_EQ(page("return document.activeElement.id;"), "q");
  auto [ring, behind] = ring_and_behind(*app_, ".search");
  EXPECT_GE(contrast(ring, behind), 3.0) << std::hex << ring << " on " << behind;
  press(GDK_KEY_Escape, 9);

  // A field of the editor, reached with Tab from its row.
  ASSERT_TRUE(tab_to("#main tr[data-edit=\"r-1\"]"));
  press(GDK_KEY_Return, 36);
  ASSERT_EQ(page("return document.activeElement.dataset.f;"), "customer");
  press(GDK_KEY_Tab, 23);
  ASSERT_EQ(page("return document.activeElement.dataset.f;"), "email");
  std::tie(ring, behind) = ring_and_behind(*app_);
  EXPECT_GE(contrast(ring, behind), 3.0) << std::hex << ring << " on " << behind;

  // The contact pop-up's button after Escape closed the pop-up.
  user_click_on(*app_, "#splBtn");
  // The click moves the focus into the pop-up's text field, possibly a moment later, hence the
  // spin.
  ASSERT_TRUE(gtkshell::spin_until([] { return page("return document.activeElement.id;") == "splText"; }, patience));
  press(GDK_KEY_Escape, 9);
  // Escape must return the focus to the button that opened the pop-up, and it must match
  // :focus-visible so its ring is drawn after a key.
  ASSERT_EQ(page("return [document.activeElement.id, document.activeElement.matches(':focus-visible')];"),
            json::array({"splBtn", true}));
  std::tie(ring, behind) = ring_and_behind(*app_);
  EXPECT_GE(contrast(ring, behind), 3.0) << std::hex << ring << " on " << behind;
  // Its ring is whole: the window's edge is below it.
  EXPECT_EQ(page("const b = document.getElementById('splBtn'), s = getComputedStyle(b);"
                 "return b.getBoundingClientRect().bottom + parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth) <= innerHeight;"),
            true);
}

// From the editor's pdf button, the preview must keep Tab inside itself: close, frame, print, then
// back to close. Shift+Tab from close goes to print.
TEST_F(KeyboardWindow, TabStaysInTheInvoicePreviewUntilEscapeClosesIt) {
  page("S = stateFrom({ invoices: [{ id: 'p-1', number: 'RE-2026-0001', customer: 'Vorschau KG', status: 'open',"
       " items: [{ desc: 'Dreh', qty: 1, price: 100 }] }] }); EDIT = null; save(); render(); renderNav(); return true;");
  show("#rechnungen");
  ASSERT_TRUE(tab_to("#main tr[data-edit=\"p-1\"]"));
  press(GDK_KEY_Return, 36);
  ASSERT_TRUE(tab_to("#editor [data-act=\"pdf\"]"));
  press(GDK_KEY_Return, 36);
  ASSERT_TRUE(gtkshell::spin_until([] {
    return page("const f = document.querySelector('.invpreview iframe');"
                "return !!f && !!f.contentDocument && f.contentDocument.readyState === 'complete';") == true;
  }, patience));
  const std::string where = "const a = document.activeElement;"
                            "return a.closest('.invpreview') ? (a.nodeName === 'IFRAME' ? 'frame' : a.textContent) : 'outside';";
  json seen = json::array();
  for (int i = 0; i < 4; ++i) {
    press(GDK_KEY_Tab, 23);
    seen.push_back(page(where));
  }
  // GTK sends ISO_Left_Tab for Shift+Tab, on the same keycode as Tab.
  press(GDK_KEY_ISO_Left_Tab, 23, GDK_SHIFT_MASK);
  seen.push_back(page(where));
  EXPECT_EQ(seen, json::array({"Schließen", "frame", "Drucken / als PDF sichern", "Schließen", "Drucken / als PDF sichern"}));
  // Escape removes the preview and gives the focus back to the pdf button that opened it.
  press(GDK_KEY_Escape, 9);
  EXPECT_EQ(page("return [document.querySelectorAll('.invpreview').length, document.activeElement.dataset.act];"),
            json::array({0, "pdf"}));
}

TEST_F(KeyboardWindow, TheInvoiceEditorsButtonsStayInViewAtTheWindowSizesTheProgramAllows) {
  page(R"(
      const items = Array.from({ length: 6 }, (_, k) => ({ desc: 'Leistung ' + (k + 1), qty: 1, price: 100 + k }));
      S = stateFrom({ invoices: Array.from({ length: 40 }, (_, i) => ({
        id: 'e-' + i, number: 'RE-2026-' + String(i + 1).padStart(4, '0'), customer: 'Kunde ' + i, email: 'k@example.com',
        date: '2026-06-01', due: '2099-07-01', category: 'Models', items, status: 'open', note: 'Danke.' })) });
      save(); render(); renderNav(); return true;)");
  show("#rechnungen");
  // A button counts as hidden when it lies outside #main's box, or when another element covers its
  // centre, as elementFromPoint shows.
  const std::string hidden =
      "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
      "const area = document.getElementById('main').getBoundingClientRect();"
      "return ['saveDraft', 'pdf', 'markPaid', 'send'].filter((act) => {"
      "  const b = document.querySelector('#editor [data-act=\"' + act + '\"]');"
      "  const r = b.getBoundingClientRect();"
      "  return !(r.top >= area.top && r.bottom <= area.bottom &&"
      "           b.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)));"
      "});";
  // Both window sizes at scale 1, then the small one enlarged 1.6 times, the tightest case.
  for (auto [width, height, scale] : {std::tuple{1440, 900, 1.0}, std::tuple{960, 600, 1.0}, std::tuple{960, 600, 1.6}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(scale);
    ASSERT_TRUE(size_window(*app_, width, height));
    page(kSettled);
    page("S.scale = " + std::to_string(scale) + "; applyScale(); document.getElementById('main').scrollTop = 0; return true;");
    // Opening the last of the 40 invoices puts the editor under a long list.
    user_click_on(*app_, "#main tr[data-edit=\"e-39\"]");
    ASSERT_TRUE(gtkshell::spin_until([] { return page("return !!document.getElementById('editor') && EDIT.id;") == "e-39"; },
                                     patience));
    EXPECT_EQ(page(hidden), json::array()) << size << ": opened";
    // After the list is scrolled 400 px, the buttons must still show.
    page("document.getElementById('main').scrollTop = 400; return true;");
    EXPECT_EQ(page(hidden), json::array()) << size << ": the list scrolled";
  }
  // The scale goes back to 1 so the suite's later tests are not drawn enlarged.
  page("S.scale = 1; applyScale(); return true;");
}

}  // namespace
