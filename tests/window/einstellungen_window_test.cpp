// The settings view's backup in the real window: the file lands in the
// download folder, and a backup chosen through GTK's file chooser is what the
// program shows after a restart. Each run of the program is a child process
// of this binary with the same data and home folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gtk/test_access.hpp"
#include "support/https_backend.hpp"
#include "support/read_file.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

// The state the first run works with; the second run must show it again.
const char* const kState = R"({
  "invoices": [{"id": "i-1", "number": "RE-2026-0007", "customer": "Müller & Söhne", "items": [{"desc": "Dreh", "qty": 1, "price": 900}], "status": "open"}],
  "profile": {"name": "Ada Lovelace", "role": "Inhaberin", "email": "ada@example.com", "photo": ""},
  "statements": [{"id": "b-1", "date": "2026-01-05", "amount": 1071, "src": "Revolut", "name": "Müller"}],
  "scale": 1.1,
  "eigenerSchluessel": {"bleibt": true}
})";

fs::path downloads() { return fs::path(g_get_home_dir()) / "Downloads"; }

// The page's date: the calendar day in UTC.
std::string backup_name(const std::string& suffix = "") {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
  return std::string("Quorva-Dashboard-Sicherung-") + day + suffix + ".json";
}

bool page_holds(const RunningApp& app, const std::string& condition) {
  return gtkshell::spin_until([&] { return eval(app, "return !!(" + condition + ");") == true; },
                              std::chrono::seconds(15));
}

}  // namespace

// First run: the state is set, backed up twice, replaced, and restored from
// the first backup through the file chooser.
TEST(SettingsStep, DISABLED_BackUpAndRestore) {
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());
  eval(app, std::string("S = stateFrom(") + kState + "); save(); go('#einstellungen'); return true;");
  ASSERT_TRUE(page_holds(app, "document.querySelector('[data-act=backup]')"));
  const std::string expected = eval(app, "return JSON.stringify(S, null, 2);");

  // Two backups on one day: the second beside the first, never over it.
  for (const char* suffix : {"", " (1)"}) {
    eval(app, "document.querySelector('[data-act=backup]').click(); return true;");
    const fs::path file = downloads() / backup_name(suffix);
    ASSERT_TRUE(gtkshell::spin_until([&] { return read_file(file) == expected; }, std::chrono::seconds(15)))
        << file << "\n" << read_file(file);
  }

  // Everything replaced and saved; then the first backup is chosen.
  eval(app, "S = stateFrom({}); save(); render(); renderNav(); return true;");
  ASSERT_EQ(eval(app, "return S.invoices.length;"), 0);
  DialogAnswers answer{{}, (downloads() / backup_name()).string()};
  const guint timer = g_timeout_add(100, answer_dialogs, &answer);
  eval(app, "document.getElementById('toast').textContent = ''; document.getElementById('restore').click(); return true;");
  const bool restored = page_holds(app, "document.getElementById('toast').textContent === 'Sicherung geladen'");
  g_source_remove(timer);
  ASSERT_TRUE(restored) << eval(app, "return document.getElementById('toast').textContent;");
  EXPECT_EQ(answer.accepted, 1);
  EXPECT_EQ(eval(app, "return JSON.stringify(S, null, 2);"), expected);
  close_like_the_user(app);
}

// Second run: the restored state is what the program starts with.
TEST(SettingsStep, DISABLED_ShowsTheRestoredState) {
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());
  const json stored = json::parse(eval(app, "return __quorvaStore.read();").get<std::string>());
  const json backup = json::parse(read_file(downloads() / backup_name()));
  EXPECT_EQ(stored, backup);
  EXPECT_EQ(stored["invoices"][0]["customer"], "Müller & Söhne");
  EXPECT_EQ(stored["eigenerSchluessel"], json::parse(R"({"bleibt": true})"));
  EXPECT_EQ(eval(app, "return document.getElementById('meName').textContent;"), "Ada Lovelace");
  EXPECT_EQ(eval(app, "return getComputedStyle(document.documentElement).getPropertyValue('--scale').trim();"), "1.1");
  close_like_the_user(app);
}

TEST(Settings, BackupLandsInTheDownloadFolderAndARestoreOutlivesARestart) {
  fs::remove_all(downloads());
  ASSERT_EQ(run_step_in_child("SettingsStep", "DISABLED_BackUpAndRestore"), 0);
  ASSERT_EQ(run_step_in_child("SettingsStep", "DISABLED_ShowsTheRestoredState"), 0);
}
