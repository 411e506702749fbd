// The page's state at a business's scale in the real window: years of
// invoices, the kept bookings, a photo and the caches are stored and come
// back after a restart; a state stored in local storage by an earlier version
// is carried over, and nothing of it is lost when the program is killed right
// after the first save or the write fails after the save answered; a save the
// disk refuses is reported as failed. Each run of
// the program is a child process of this binary on the same data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/captured_stderr.hpp"
#include "window/state_runs.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

// The page script that builds the state (tests/support/state-book.js).
std::string book_script() {
  const char* env = std::getenv("QUORVA_SOURCE_DIR");
  return read_file(fs::path(env ? env : QUORVA_SOURCE_DIR_DEFAULT) / "tests/support/state-book.js");
}

// Runs the book script in the page, then `body`.
json with_book(const RunningApp& app, const std::string& body) { return eval(app, book_script() + "\n" + body); }

// 50,000 invoices, 3,000 bookings and a photo: about 21.5 million characters,
// eight times what local storage holds.
const char* const kBig = "__stateBook.state(50000, 3000)";
// What an earlier version could keep in local storage: about 2 million characters.
const char* const kLegacy = "__stateBook.state(3000, 3000)";

// Compares the page's state with the book, part by part, so a failure says where.
const char* const kSameAsBook = R"(
    const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
    return { invoices: S.invoices.length, sameInvoices: same(S.invoices, book.invoices),
             bookings: S.statements.length, sameBookings: same(S.statements, book.statements),
             samePhoto: S.profile.photo === book.profile.photo && S.profile.photo.startsWith('data:image/jpeg'),
             scale: S.scale };)";

}  // namespace

TEST(StateStep, DISABLED_StoreTheBook) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("S = stateFrom(") + kBig + "); const caches = __stateBook.fillCaches();" +
                                    "const ok = save(); return { ok, length: JSON.stringify(S).length };");
  EXPECT_EQ(r["ok"], true);
  EXPECT_GT(r["length"].get<double>(), 20e6);
  // An action of the user's, saved after the book is there.
  eval(app, "stepScale(0.1); return true;");
  close_like_the_user(app);
}

TEST(StateStep, DISABLED_ReadTheBook) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("const book = stateFrom(") + kBig + ");" + kSameAsBook);
  EXPECT_EQ(r["invoices"], 50000);
  EXPECT_EQ(r["sameInvoices"], true);
  EXPECT_EQ(r["bookings"], 3000);
  EXPECT_EQ(r["sameBookings"], true);
  EXPECT_EQ(r["samePhoto"], true);
  EXPECT_EQ(r["scale"], 1.1);
  const json caches = eval(app, R"(
      return ['quorva-dashboard.v1.jobs', 'quorva-dashboard.v1.news', 'quorva-catalog'].map((k) => !!localStorage.getItem(k));)");
  EXPECT_EQ(caches, json::parse("[true, true, true]"));
  // The day overview is drawn from the book.
  EXPECT_EQ(eval(app, "return !!document.querySelector('#main .heutekpis');"), true);
  close_like_the_user(app);
}

TEST_F(StateRuns, FiftyThousandInvoicesWithBookingsPhotoAndCachesSurviveARestart) {
  ASSERT_EQ(step("DISABLED_StoreTheBook"), 0);
  EXPECT_GT(fs::file_size(state_file_here()), 20'000'000u);
  ASSERT_EQ(step("DISABLED_ReadTheBook"), 0);
}

// An earlier version kept the state in local storage; nothing of the host's yet.
TEST(StateStep, DISABLED_StoreInLocalStorage) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("localStorage.setItem(KEY, JSON.stringify(") + kLegacy +
                                    ")); return localStorage.getItem(KEY).length;");
  EXPECT_GT(r.get<double>(), 1e6);
  // The web view writes local storage to disk on its own time: wait until
  // its files hold the text, so the next run finds it there.
  const auto on_disk = [] {
    std::uintmax_t bytes = 0;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(data_folder() / "localstorage", e))
      if (f.is_regular_file()) bytes += f.file_size();
    return bytes;
  };
  EXPECT_TRUE(gtkshell::spin_until([&] { return on_disk() >= r.get<double>(); }, patience)) << on_disk();
  close_like_the_user(app);
  fs::remove_all(state_folder());
}

TEST(StateStep, DISABLED_CarryOver) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("const book = stateFrom(") + kLegacy + ");" + kSameAsBook);
  EXPECT_EQ(r["invoices"], 3000);
  EXPECT_EQ(r["sameInvoices"], true);
  EXPECT_EQ(r["sameBookings"], true);
  EXPECT_EQ(r["samePhoto"], true);
  // The first save moves it: the host keeps it, local storage no longer does.
  EXPECT_EQ(eval(app, "stepScale(0.1); return [localStorage.getItem(KEY), JSON.parse(__quorvaStore.read()).scale];"),
            json::parse("[null, 1.1]"));
  close_like_the_user(app);
}

TEST(StateStep, DISABLED_ReadCarriedOver) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("const book = stateFrom(") + kLegacy + ");" + kSameAsBook);
  EXPECT_EQ(r["invoices"], 3000);
  EXPECT_EQ(r["sameInvoices"], true);
  EXPECT_EQ(r["scale"], 1.1);
  close_like_the_user(app);
}

TEST_F(StateRuns, AStateStoredInLocalStorageIsCarriedOverWhole) {
  ASSERT_EQ(step("DISABLED_StoreInLocalStorage"), 0);
  ASSERT_FALSE(fs::exists(state_file_here()));
  ASSERT_EQ(step("DISABLED_CarryOver"), 0);
  ASSERT_EQ(step("DISABLED_ReadCarriedOver"), 0);
}

// The first save moves it; the web process is killed the moment that save answers.
TEST(StateStep, DISABLED_FirstSaveThenKilled) {
  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "S.scale = 1.2; return [S.invoices.length, save()];"), json::parse("[3000, true]"));
  EXPECT_GE(kill_web_processes(), 1);
  app.shell->shut_down();
}

// Whatever the kill cut short, the state is there; once the file is in place,
// the old copy is gone from local storage.
TEST(StateStep, DISABLED_NothingLost) {
  RunningApp app = start_app();
  const json r = with_book(app, std::string("const book = stateFrom(") + kLegacy + ");" + kSameAsBook);
  EXPECT_EQ(r["sameInvoices"], true);
  EXPECT_EQ(r["sameBookings"], true);
  EXPECT_EQ(r["scale"], 1.2);
  EXPECT_TRUE(fs::exists(state_file()));
  EXPECT_EQ(eval(app, "return localStorage.getItem(KEY);"), nullptr);
  close_like_the_user(app);
}

// The file is deleted: the old state does not come back.
TEST(StateStep, DISABLED_NoStaleStateWithoutTheFile) {
  fs::remove(state_file());
  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "return [S.invoices.length, localStorage.getItem(KEY)];"), json::parse("[0, null]"));
  close_like_the_user(app);
}

TEST_F(StateRuns, AMoveOutOfLocalStorageKilledRightAfterTheFirstSaveLosesNothingAndLeavesNoStaleCopy) {
  ASSERT_EQ(step("DISABLED_StoreInLocalStorage"), 0);
  ASSERT_EQ(step("DISABLED_FirstSaveThenKilled"), 0);
  ASSERT_EQ(step("DISABLED_NothingLost"), 0);
  ASSERT_EQ(step("DISABLED_NoStaleStateWithoutTheFile"), 0);
}

// The file's place is taken by a folder: the new file is made and filled, and
// only its rename fails, after the save answered.
void block_the_rename() {
  fs::remove(state_file());
  fs::create_directories(state_file() / "in-the-way");
}
void unblock_the_rename() { fs::remove_all(state_file()); }

TEST(StateStep, DISABLED_FailingFlush) {
  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "return S.invoices.length;"), 3000);
  // Moving the old state: the copy in local storage stays until the file is in place.
  block_the_rename();
  EXPECT_EQ(eval(app, "S.scale = 1.2; return [save(), localStorage.getItem(KEY) !== null];"),
            json::parse("[false, true]"));
  unblock_the_rename();
  EXPECT_EQ(eval(app, "return [save(), localStorage.getItem(KEY)];"), json::parse("[true, null]"));

  // A save that answered and failed later is told at once, and the next one fails.
  block_the_rename();
  EXPECT_EQ(eval(app, "document.getElementById('toast').textContent = ''; S.scale = 1.4; return save();"), true);
  EXPECT_TRUE(gtkshell::spin_until([&] { return eval(app, kToast) == "Speichern in der App nicht möglich"; }, patience))
      << eval(app, kToast);
  EXPECT_EQ(eval(app, "return save();"), false);
  unblock_the_rename();
  EXPECT_EQ(eval(app, "return save();"), true);
  EXPECT_EQ(json::parse(read_file(state_file()))["scale"], 1.4);
  close_like_the_user(app);
}

TEST_F(StateRuns, AFlushThatFailsIsReportedAndKeepsTheOldCopy) {
  ASSERT_EQ(step("DISABLED_StoreInLocalStorage"), 0);
  ASSERT_EQ(step("DISABLED_FailingFlush"), 0);
}

// A typed field's last write, made when the window closes, fails on its way
// to the disk: the window stays open with the notice; the next close ends it.
TEST(StateStep, DISABLED_FailingLastWriteAtClose) {
  CapturedStderr log;
  RunningApp app = start_app();
  eval(app, "location.hash = '#einstellungen'; return true;");
  ASSERT_TRUE(gtkshell::spin_until(
      [&] { return eval(app, "return !!document.querySelector('[data-co=iban]');") == true; }, patience));
  block_the_rename();
  // The page's timers stand still, so only the closing writes what was typed.
  eval(app, R"(
      window.setTimeout = () => 1;
      const f = document.querySelector('[data-co=iban]');
      f.value = 'DE02 1203 0000 0000 2020 51';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      return true;)");
  GtkWindow* window = app.shell->window("main");
  gtk_window_close(window);
  ASSERT_TRUE(gtkshell::spin_until(
      [&] { return log.count("the window stays open") == 1 || !app.shell->window("main"); }, patience))
      << log.text();
  ASSERT_EQ(app.shell->window("main"), window);
  EXPECT_EQ(eval(app, "return [document.getElementById('unsaved').hidden, document.getElementById('toast').textContent];"),
            json::parse(R"([false, "Speichern in der App nicht möglich"])"));

  gtk_window_close(window);
  EXPECT_TRUE(gtkshell::spin_until([&] { return app.shell->window("main") == nullptr; }, patience));
  EXPECT_EQ(log.count("the window stays open"), 1u);
  app.shell->shut_down();
}

TEST_F(StateRuns, ALastWriteThatFailsAtCloseKeepsTheWindowOpenOnceToSaySo) {
  ASSERT_EQ(step("DISABLED_FailingLastWriteAtClose"), 0);
  EXPECT_TRUE(fs::is_directory(state_file_here())) << "nothing was renamed over the folder";
}

// A page that no longer answers cannot keep the window open.
TEST(StateStep, DISABLED_HungPageAtClose) {
  CapturedStderr log;
  RunningApp app = start_app();
  // It hangs when asked at the close (hanging it earlier could also swallow this script's answer).
  eval(app, "saveBeforeClose = () => { for (;;) {} }; return true;");
  gtk_window_close(app.shell->window("main"));
  EXPECT_TRUE(gtkshell::spin_until([&] { return app.shell->window("main") == nullptr; }, patience));
  EXPECT_EQ(log.count("the page did not answer"), 1u) << log.text();
  app.shell->shut_down();
}

TEST_F(StateRuns, AHungPageDoesNotKeepTheWindowFromClosing) {
  ASSERT_EQ(step("DISABLED_HungPageAtClose"), 0);
}

// The disk refuses the write: the folder the state lives in cannot be used.
TEST(StateStep, DISABLED_RefusedWrite) {
  RunningApp app = start_app();
  eval(app, "S = stateFrom({ invoices: [{ id: 'a', number: 'RE-2026-0001', customer: 'Muster GmbH', status: 'open' }],"
            " noGrok: true }); save(); location.hash = '#rechnungen'; return true;");
  ASSERT_TRUE(gtkshell::spin_until(
      [&] { return eval(app, "return !!document.querySelector('[data-act=newInvoice]');") == true; }, patience));
  // Read through the page: that waits for the last write to be in place.
  const std::string before = eval(app, "return __quorvaStore.read();").get<std::string>();

  fs::rename(state_folder(), data_folder() / "state.away");
  std::ofstream(state_folder()) << "no folder";
  const json r = eval(app, R"(
      document.getElementById('toast').textContent = '';
      document.querySelector('[data-act=newInvoice]').click();
      const f = document.querySelector('[data-f=customer]');
      f.value = 'Neue Kundin';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      document.querySelector('[data-act=saveDraft]').click();
      return S.invoices.length;)");
  EXPECT_EQ(r, 2) << "the draft stays in memory";
  // save's own message, in the desktop wording; no success message.
  EXPECT_TRUE(gtkshell::spin_until([&] { return eval(app, kToast) == "Speichern in der App nicht möglich"; }, patience))
      << eval(app, kToast);
  // And a notice that stays while nothing is saved.
  EXPECT_EQ(eval(app, "const n = document.getElementById('unsaved'); return n.hidden ? '' : n.innerText.trim();"),
            std::string("Nicht gespeichert\nSpeichern in der App nicht möglich – Änderungen seit dem letzten Speichern gehen beim "
            "Schließen verloren.\nErneut speichern"));

  fs::remove(state_folder());
  fs::rename(data_folder() / "state.away", state_folder());
  EXPECT_EQ(read_file(state_file()), before);
  close_like_the_user(app);
}

TEST_F(StateRuns, ASaveTheDiskRefusesIsReportedAndChangesNothingStored) {
  ASSERT_EQ(step("DISABLED_RefusedWrite"), 0);
  EXPECT_EQ(json::parse(read_file(state_file_here()))["invoices"].size(), 1u);
}
