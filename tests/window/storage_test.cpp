// The page's local storage survives a restart: one process writes and quits
// the way the program does, a second one starts afresh and reads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using namespace quorva::testing;

namespace {

// Quotes, an ampersand and non-ASCII letters in the stored text make the round trip check the item
// byte for byte.
const char* const kInvoices = R"([{"id":"a","number":"RE-2026-0001","customer":"Müller & Söhne"}])";

}  // namespace

TEST(StorageStep, DISABLED_Write) {
  RunningApp app = start_app();
  // Dumping the C string as JSON turns it into an escaped JavaScript string literal, so setItem
  // receives exactly kInvoices; reading it back in the same page checks the write before the
  // window closes.
  const auto stored = eval(app, std::string("localStorage.setItem('quorva-test', ") + nlohmann::json(kInvoices).dump() +
                                    "); return localStorage.getItem('quorva-test');");
  ASSERT_EQ(stored, kInvoices);
  close_like_the_user(app);
}

TEST(StorageStep, DISABLED_Read) {
  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "return localStorage.getItem('quorva-test');"), kInvoices);
  close_like_the_user(app);
}

TEST(Storage, PageDataSurvivesARestart) {
  // A folder named after this process's id keeps parallel runs apart; both children get it as
  // XDG_DATA_HOME.
  const std::string data_home = std::filesystem::temp_directory_path() / ("quorva-storage-" + std::to_string(getpid()));
  std::filesystem::create_directories(data_home);
  // Write must run to its end before Read starts, since Read only sees what the first process left
  // behind.
  EXPECT_EQ(run_step_in_child("StorageStep", "DISABLED_Write", data_home), 0);
  EXPECT_EQ(run_step_in_child("StorageStep", "DISABLED_Read", data_home), 0);
  std::filesystem::remove_all(data_home);
}
