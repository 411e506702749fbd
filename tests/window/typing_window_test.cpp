// What is typed into a settings field is written once the typing pauses; a
// window closed before that pause still leaves it in the state file that the
// next start reads. Each run of the program is a child process of this binary
// on a data folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

const char* const kIban = "DE02 1203 0000 0000 2020 51";

}  // namespace

TEST(TypingStep, DISABLED_TypeAndClose) {
  RunningApp app = start_app();
  eval(app, "location.hash = '#einstellungen'; return true;");
  ASSERT_TRUE(gtkshell::spin_until(
      [&] { return eval(app, "return !!document.querySelector('[data-co=iban]');") == true; }, patience));
  // The page's timers stand still, so only the closing can write what was typed.
  const json r = eval(app, std::string(R"(
      window.setTimeout = () => 1;
      const f = document.querySelector('[data-co=iban]');
      f.value = ')") + kIban + R"(';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      return JSON.parse(__quorvaStore.read() || '{}').company?.iban ?? '';)");
  EXPECT_EQ(r, "") << "not written at the key";
  close_like_the_user(app);
}

TEST(TypingStep, DISABLED_ReadAfterRestart) {
  RunningApp app = start_app();
  EXPECT_EQ(eval(app, "return S.company.iban;"), kIban);
  close_like_the_user(app);
}

TEST(TypingRuns, WhatWasTypedJustBeforeTheWindowClosesIsStored) {
  const fs::path home = fs::temp_directory_path() / ("quorva-typing-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  ASSERT_EQ(run_step_in_child("TypingStep", "DISABLED_TypeAndClose", home.string()), 0);
  const json stored = json::parse(read_file(home / "de.brenvik.quorvadashboard/state/quorva-dashboard.v1.json"));
  EXPECT_EQ(stored["company"]["iban"], kIban);
  ASSERT_EQ(run_step_in_child("TypingStep", "DISABLED_ReadAfterRestart", home.string()), 0);
  fs::remove_all(home);
}
