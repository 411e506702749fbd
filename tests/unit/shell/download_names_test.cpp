#include <gtest/gtest.h>

#include <set>

#include "shell/download_names.hpp"

using quorva::shell::safe_file_name;
using quorva::shell::unique_download_path;

TEST(DownloadNames, NeverOverwriteAnExistingFile) {
  std::set<std::string> existing = {"/d/rechnungen.csv", "/d/rechnungen (1).csv", "/d/backup"};
  auto exists = [&](const std::filesystem::path& p) { return existing.contains(p.string()); };
  EXPECT_EQ(unique_download_path("/d", "neu.csv", exists), "/d/neu.csv");
  EXPECT_EQ(unique_download_path("/d", "rechnungen.csv", exists), "/d/rechnungen (2).csv");
  EXPECT_EQ(unique_download_path("/d", "backup", exists), "/d/backup (1)");
}

TEST(DownloadNames, OfferedNamesCannotLeaveTheFolder) {
  struct Case { const char* offered; const char* safe; };
  const Case cases[] = {{"../../.bashrc", "bashrc"}, {"a/b\\c.txt", "abc.txt"}, {"", "download"},
                        {"..", "download"}, {"Rechnung RE-2026-0001.pdf", "Rechnung RE-2026-0001.pdf"},
                        {"zeile\nzwei.csv", "zeilezwei.csv"}};
  for (const Case& c : cases) EXPECT_EQ(safe_file_name(c.offered), c.safe) << c.offered;
}
