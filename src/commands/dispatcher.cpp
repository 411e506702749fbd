/*
 * Routes the page's calls that are not the shell's own: only "lh_fetch" is taken and started as a
 * task through start_lh_fetch, and the public entry points bind the process-wide runtime and
 * default exchange options.
 */
#include "commands/dispatcher.hpp"

#include <string_view>

#include "proxy/command_task.hpp"

namespace quorva::commands {

bool handle_invoke_on(CommandInvocation&& invocation, runtime::Runtime& runtime,
                      const proxy::ExchangeOptions& options) {
  // Exact bytes: no case folding, trimming or prefix match.
  if (std::string_view(invocation.command) != "lh_fetch") return false;
  // Payload and resolver are moved out here, so from this point the task, not the shell, must
  // answer the call.
  proxy::start_lh_fetch(std::move(invocation.payload), std::move(invocation.resolver), runtime, options);
  return true;
}

bool handle_invoke(CommandInvocation&& invocation) {
  return handle_invoke_on(std::move(invocation), runtime::Runtime::global(), {});
}

bool handle_invoke_once(CommandInvocation&& invocation) { return handle_invoke(std::move(invocation)); }

}  // namespace quorva::commands
