// The setup hook: creates window `main` with the dashboard and the desktop
// integration script.
#pragma once
#include "common/result.hpp"
#include "shell/shell.hpp"

namespace quorva::window {

Result<void> setup_main_window(shell::ShellApp& app);

// The description the hook builds, apart from the shell.
shell::WindowDescription main_window_description(const app::AppIdentity& identity);

}  // namespace quorva::window
