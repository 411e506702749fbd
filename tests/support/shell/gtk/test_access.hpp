// For the in-process window tests: reach into the running shell. Built into
// the test programs only, never into the shipped one.
#pragma once
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/result.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace quorva::shell::gtk {

// Spins the main loop until `done` holds or `timeout` passes; true when it held.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Thrown by `evaluate` when the page's main area shows that a view threw.
struct ViewFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Evaluates `script` (a function body that may `return` a value or a promise)
// in the web view's page and gives the result as JSON text. Throws ViewFault,
// with the view's error and the place it was thrown, when the main area then
// shows the card of a view that threw.
Result<std::string> evaluate(WebKitWebView* view, const std::string& body,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace quorva::shell::gtk
