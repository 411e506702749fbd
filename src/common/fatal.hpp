// The one way the program stops on a fault it cannot carry on from.
#pragma once
#include <string_view>

namespace quorva {

// Writes the fatal-error report (thread name, source position, message) to
// standard error and aborts: no unwinding, no exit handlers.
[[noreturn]] void fatal(std::string_view message, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

}  // namespace quorva
