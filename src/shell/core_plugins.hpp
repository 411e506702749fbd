// The shell's built-in command groups. Only what is cheap and useful answers
// (the application's name, version and identifier); the other granted names
// answer with a clear error.
#pragma once
#include <vector>

#include "shell/shell.hpp"

namespace quorva::shell {

std::vector<Plugin> core_plugins();

}  // namespace quorva::shell
