#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/download_names.hpp"

using quorva::shell::fit_file_name;
using quorva::shell::safe_file_name;
using quorva::shell::unique_download_path;
namespace fs = std::filesystem;

namespace {

fs::path path_of(const quorva::Result<fs::path>& r) {
  EXPECT_TRUE(r.ok()) << r.error();
  return r ? r.value() : fs::path();
}

bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

TEST(DownloadNames, NeverOverwriteAnExistingFile) {
  std::set<std::string> existing = {"/d/rechnungen.csv", "/d/rechnungen (1).csv", "/d/backup"};
  auto exists = [&](const fs::path& p) { return existing.contains(p.string()); };
  EXPECT_EQ(path_of(unique_download_path("/d", "neu.csv", exists)), "/d/neu.csv");
  EXPECT_EQ(path_of(unique_download_path("/d", "rechnungen.csv", exists)), "/d/rechnungen (2).csv");
  EXPECT_EQ(path_of(unique_download_path("/d", "backup", exists)), "/d/backup (1)");
}

TEST(DownloadNames, OfferedNamesCannotLeaveTheFolder) {
  struct Case { const char* offered; const char* safe; };
  const Case cases[] = {{"../../.bashrc", "bashrc"}, {"a/b\\c.txt", "abc.txt"}, {"", "download"},
                        {"..", "download"}, {"Rechnung RE-2026-0001.pdf", "Rechnung RE-2026-0001.pdf"},
                        {"zeile\nzwei.csv", "zeilezwei.csv"}};
  for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.offered), c.safe) << c.offered;
}

// Names over the file system's limit are shortened, the " (n)" and the file
// type kept, and never in the middle of a character.
TEST(DownloadNames, LongNamesAreShortenedToFitWithTheirNumberAndType) {
  const std::string ae = "\xC3\xA4";        // ä, 2 bytes
  const std::string euro = "\xE2\x82\xAC";  // €, 3 bytes
  struct Case {
    const char* what;
    std::string offered;
    std::set<std::string> existing;  // names in the folder
  };
  const Case cases[] = {
      {"300 ASCII bytes", std::string(296, 'r') + ".csv", {}},
      {"300 bytes of two-byte letters", [&] { std::string s; while (s.size() < 296) s += ae; return s + ".csv"; }(), {}},
      {"three-byte letters across the cut", "x" + [&] { std::string s; while (s.size() < 400) s += euro; return s; }() + ".pdf", {}},
      {"exactly 255 bytes, taken: the number must still fit", std::string(251, 'a') + ".csv",
       {std::string(251, 'a') + ".csv"}},
      {"no file type", std::string(300, 'b'), {}},
      {"a long tail after the last dot is no file type", "bericht." + std::string(300, 'c'), {}},
  };
  for (const Case& c : cases) {
    std::set<std::string> existing;
    for (const std::string& n : c.existing) existing.insert("/d/" + n);
    const fs::path p = path_of(unique_download_path("/d", c.offered, [&](const fs::path& q) {
      return existing.contains(q.string());
    }));
    const std::string name = p.filename().string();
    EXPECT_LE(name.size(), 255u) << c.what;
    EXPECT_GE(name.size(), 250u) << c.what;
    EXPECT_TRUE(valid_utf8(name)) << c.what;
    EXPECT_EQ(p.parent_path(), "/d") << c.what;
    EXPECT_FALSE(existing.contains(p.string())) << c.what;
    const std::string offered_ext = fs::path(c.offered).extension().string();
    if (offered_ext.size() <= 5) {
      EXPECT_EQ(p.extension().string(), offered_ext) << c.what;
    }
    if (!c.existing.empty()) {
      EXPECT_NE(name.find(" (1)"), std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(fit_file_name(std::string(10, 'a') + " " + std::string(10, 'b'), " (2)", ".csv", 19),
            std::string(10, 'a') + " (2).csv");
}

TEST(DownloadNames, AFileSystemErrorIsAnErrorNotAThrow) {
  const auto failing = unique_download_path("/d", "rechnungen.csv", [](const fs::path& p) -> bool {
    throw fs::filesystem_error("cannot check", p, std::make_error_code(std::errc::too_many_symbolic_link_levels));
  });
  ASSERT_FALSE(failing.ok());
  EXPECT_NE(failing.error().find("cannot check"), std::string::npos) << failing.error();

  const auto full = unique_download_path("/d", "rechnungen.csv", [](const fs::path&) { return true; });
  ASSERT_FALSE(full.ok());
  EXPECT_NE(full.error().find("no free file name"), std::string::npos) << full.error();
}

TEST(DownloadNames, APrintedDocumentIsNamedAfterWhatItHolds) {
  using quorva::shell::printed_file_name;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"RE-2026-0968 · Velmora", "RE-2026-0968.pdf"},
      {"Lagerbestand", "Lagerbestand.pdf"},
      {"  Angebot Müller · Velmora · Entwurf", "Angebot Müller.pdf"},
      {"", "Ausdruck.pdf"},
      {" · Velmora", "Ausdruck.pdf"},
      {"../../.bashrc", "bashrc.pdf"},
      {"Rechnung\n2026/11", "Rechnung202611.pdf"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(printed_file_name(title), name) << title;
  std::set<std::string> existing = {"/docs/RE-2026-0968.pdf"};
  auto exists = [&](const fs::path& p) { return existing.contains(p.string()); };
  EXPECT_EQ(path_of(unique_download_path("/docs", printed_file_name("RE-2026-0968 · Velmora"), exists)),
            "/docs/RE-2026-0968 (1).pdf");
}
