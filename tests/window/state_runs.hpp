// Where the program keeps the page's state, and runs of the program on a
// data folder of a test's own: each run is a child process of the test
// binary (a DISABLED_ test of suite StateStep), so a program starts afresh
// on the same data.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "window/window_fixture.hpp"

namespace quorva::testing {

inline const char* const kToast = "return document.getElementById('toast').textContent;";

inline std::filesystem::path data_folder() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "de.brenvik.quorvadashboard";
}
inline std::filesystem::path state_folder() { return data_folder() / "state"; }
inline std::filesystem::path state_file() { return state_folder() / "quorva-dashboard.v1.json"; }

class StateRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() /
            ("quorva-state-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  int step(const std::string& name) { return run_step_in_child("StateStep", name, home_.string()); }
  std::filesystem::path state_file_here() const {
    return home_ / "de.brenvik.quorvadashboard/state/quorva-dashboard.v1.json";
  }

  std::filesystem::path home_;
};

}  // namespace quorva::testing
