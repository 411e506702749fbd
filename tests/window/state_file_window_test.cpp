// The state file meeting what a desktop meets: a file saved in another
// encoding, text with a lone surrogate, leftovers of interrupted saves on a
// small disk. (Kills and failing writes: state_window_test.cpp.)
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/state_runs.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

void write_bytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files of the state folder whose names hold `part`.
std::vector<fs::path> files_named(const std::string& part) {
  std::vector<fs::path> found;
  std::error_code e;
  for (const auto& f : fs::directory_iterator(state_folder(), e))
    if (f.path().filename().string().find(part) != std::string::npos) found.push_back(f.path());
  return found;
}

bool a_kept_copy_holds(const std::string& bytes) {
  for (const fs::path& f : files_named(".unreadable"))
    if (read_file(f) == bytes) return true;
  return false;
}

// Writes the state file once the page's own last write is in place, then
// loads the dashboard again, which reads it afresh, and waits until it is drawn.
void store_and_reload(const RunningApp& app, const std::string& bytes) {
  eval(app, "window.__old = true; return __quorvaStore.flush();");
  write_bytes(state_file(), bytes);
  webkit_web_view_reload(app.view);
  ASSERT_TRUE(gtkshell::spin_until(
      [&] {
        auto r = gtkshell::evaluate(app.view, "return !window.__old && document.readyState === 'complete' && "
                                              "!!document.querySelector('#main .heutekpis');");
        return r && r.value() == "true";
      },
      patience));
}

// A small state as a user's would be: two invoices, one with an umlaut.
const char* const kTwoInvoices =
    R"({"invoices":[{"id":"a","number":"RE-2026-0001","customer":"Müller & Söhne","status":"open","date":"2026-03-02",)"
    R"("items":[{"desc":"Drehtag","qty":1,"price":850}]},{"id":"b","number":"RE-2026-0002","customer":"Atelier Nordlicht",)"
    R"("status":"paid","date":"2026-03-05","items":[{"desc":"Schnitt","qty":2,"price":95}]}],"noGrok":true})";

}  // namespace

// ---- A file in another encoding -------------------------------------------

class StateFileEncodings : public AppSuite {};

TEST_F(StateFileEncodings, TextInAnEncodingThatIsNotCertainIsKeptAsItIsAndTheUserIsTold) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Latin-1, as an editor saves it", "{\"profile\":{\"name\":\"M\xfcller\"},\"noGrok\":true}"},
      {"CESU-8: an emoji as two surrogates", "{\"profile\":{\"name\":\"\xed\xa0\xbd\xed\xb8\x80 Ahoi\"},\"noGrok\":true}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_and_reload(*app_, c.bytes);
    EXPECT_EQ(page("return S.profile.name;"), "Velmora") << "the defaults, not an empty text";
    EXPECT_TRUE(a_kept_copy_holds(c.bytes)) << "kept byte for byte";
    EXPECT_TRUE(gtkshell::spin_until(
        [&] { return page(kToast) == "Gespeicherte Daten konnten nicht gelesen werden – eine Kopie wurde aufbewahrt"; },
        patience))
        << page(kToast);
    // The next save writes the file anew; the copy stays.
    EXPECT_EQ(page("return save();"), true);
    EXPECT_EQ(json::parse(read_file(state_file()))["profile"]["name"], "Velmora");
    EXPECT_TRUE(a_kept_copy_holds(c.bytes));
  }
}

TEST_F(StateFileEncodings, UnicodeWithAByteOrderMarkIsReadAsWhatItSays) {
  const std::u16string text = u"{\"profile\":{\"name\":\"Müller 🚀\"},\"noGrok\":true}";
  std::string little = "\xff\xfe", big = "\xfe\xff";
  for (const char16_t unit : text) {
    little += {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
    big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xff)};
  }
  for (const std::string& bytes : {little, big, std::string("\xef\xbb\xbf{\"profile\":{\"name\":\"Müller 🚀\"}}")}) {
    const std::size_t kept = files_named(".unreadable").size();
    store_and_reload(*app_, bytes);
    EXPECT_EQ(page("return S.profile.name;"), "Müller 🚀");
    EXPECT_EQ(files_named(".unreadable").size(), kept);
  }
}

// ---- Text with a lone surrogate -------------------------------------------

TEST_F(StateFileEncodings, TextWithALoneSurrogateIsStoredWhole) {
  // 91 characters; the engine's own UTF-8 ends at the surrogate.
  const json kept = page(R"(
      const text = '{"a":"M' + '\ud800' + 'x'.repeat(81) + '"}';
      return [text.length, __quorvaStore.keepAside(text)];)");
  EXPECT_EQ(kept, json::parse("[91, true]"));
  EXPECT_TRUE(a_kept_copy_holds("{\"a\":\"M\xed\xa0\x80" + std::string(81, 'x') + "\"}"));
  // In the state, as its JSON escape: read back, the same text.
  EXPECT_EQ(page(R"(
      const text = JSON.stringify({ n: 'x\udc00y' }).replace('\\udc00', '\udc00');
      __quorvaStore.write(text);
      return JSON.parse(__quorvaStore.read()).n === 'x\udc00y';)"),
            true);
  EXPECT_EQ(read_file(state_file()), "{\"n\":\"x\\udc00y\"}");
}

// ---- Leftovers of interrupted saves on a small disk ------------------------

TEST(StateStep, DISABLED_LeftoversOnASmallDisk) {
  // A disk of 256 KiB of its own for the state folder, seen by this process
  // and the web process it starts only.
  fs::create_directories(state_folder());
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", state_folder().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no small disk of its own here: " << std::strerror(errno);

  write_bytes(state_file(), kTwoInvoices);
  fs::last_write_time(state_file(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  // A save cut short after its text was whole (newer than the state) ...
  const std::string newer = R"({"invoices":[],"profile":{"name":"Neuer Stand"}})";
  write_bytes(state_folder() / "quorva-dashboard.v1.json.Ab12Cd", newer);
  // ... and one cut short while writing, in room taken for the whole text: the disk is full.
  {
    std::ofstream cut(state_folder() / "quorva-dashboard.v1.json.Xy34Zw", std::ios::binary);
    cut << R"({"invoices":[{"id":"a","number":"RE-20)";
    const std::string zeros(4096, '\0');
    while (cut.write(zeros.data(), zeros.size())) cut.flush();
  }
  ASSERT_LT(fs::space(state_folder()).available, 8192u);

  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "return [S.invoices.length, S.profile.name];"), json::parse(R"([2, "Velmora"])"))
      << "the stored state, not a leftover";
  // The save's own temporary file is gone once its text is in place.
  EXPECT_EQ(eval(app, "return save() && __quorvaStore.flush();"), true);
  EXPECT_TRUE(files_named(".json.").empty());
  const auto kept = files_named(".interrupted.");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept.front()), newer);
  close_like_the_user(app);
}

TEST_F(StateRuns, LeftoversOfInterruptedSavesAreClearedAtStart) {
  ASSERT_EQ(step("DISABLED_LeftoversOnASmallDisk"), 0);
}
