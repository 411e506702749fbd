// The handler for the page's commands that are not the shell's own. The program
// has one: lh_fetch. Everything else is declined and the shell answers "not found".
#pragma once
#include "common/invocation.hpp"
#include "proxy/exchange.hpp"
#include "runtime/runtime.hpp"

namespace quorva::commands {

// True when the call is taken: it then runs as a task on the process-wide
// runtime and is answered through its resolver. False leaves the invocation
// untouched for the shell to answer.
bool handle_invoke(CommandInvocation&& invocation);
// The handler's consume-call form (for a caller that hands over the call and
// never calls again): the same dispatcher, kept beside the one the shell uses.
bool handle_invoke_once(CommandInvocation&& invocation);

// The same on a given runtime with given exchange options (tests only).
bool handle_invoke_on(CommandInvocation&& invocation, runtime::Runtime& runtime,
                      const proxy::ExchangeOptions& options);

}  // namespace quorva::commands
