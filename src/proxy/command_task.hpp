// One lh_fetch call as a task of the runtime: arguments, backend test, the
// exchange as a blocking job, the answer through the resolver (exactly once).
#pragma once
#include "common/invocation.hpp"
#include "proxy/exchange.hpp"
#include "runtime/runtime.hpp"

namespace quorva::proxy {

// The blocking job of one call: the exchange and, for a reply, its JSON text.
CommandAnswer run_proxy_job(ProxyJob job, const ExchangeOptions& options);

// Queues the call's task on `runtime` and returns at once.
void start_lh_fetch(Payload payload, Resolver resolver, runtime::Runtime& runtime,
                    ExchangeOptions options = {});

}  // namespace quorva::proxy
