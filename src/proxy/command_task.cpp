/*
 * Runs one lh_fetch call. The runtime task reads the four arguments and checks the URL against the
 * backend, then hands the exchange to a blocking job. The job's answer, or a join error's text,
 * goes to the resolver. Argument and backend failures resolve at once, and no job is started for
 * them.
 */
#include "proxy/command_task.hpp"

#include <utility>

#include "proxy/arguments.hpp"
#include "proxy/backend_guard.hpp"

namespace quorva::proxy {

CommandAnswer run_proxy_job(ProxyJob job, const ExchangeOptions& options) {
  ExchangeResult result = run_exchange(std::move(job), options);
  // An exchange failure is already a complete text and becomes the answer's failure unchanged.
  if (auto* error = std::get_if<std::string>(&result)) return CommandAnswer::failure(std::move(*error));
  return CommandAnswer::value(write_reply_json(std::get<ProxyReply>(result)));
}

void start_lh_fetch(Payload payload, Resolver resolver, runtime::Runtime& runtime, ExchangeOptions options) {
  runtime.spawn([payload = std::move(payload), resolver = std::move(resolver), &runtime,
                 options = std::move(options)]() mutable {
    auto request = read_proxy_request(payload);
    payload = Payload{};  // the texts are in the request now
    if (!request) return resolver(CommandAnswer::failure(request.error()));
    if (!is_backend_url(request.value().url)) return resolver(CommandAnswer::failure("nicht erlaubt"));

    ProxyRequest& r = request.value();
    ProxyJob job{std::move(r.method), std::move(r.url), std::move(r.body), std::move(r.headers)};
    runtime
        .spawn_blocking([job = std::move(job), options = std::move(options)]() mutable {
          return run_proxy_job(std::move(job), options);
        })
        .then([resolver = std::move(resolver)](runtime::Outcome<CommandAnswer> outcome) mutable {
          if (auto* answer = std::get_if<CommandAnswer>(&outcome)) return resolver(std::move(*answer));
          // No answer came from the job, so the outcome holds a JoinError, whose text becomes the
          // failure.
          resolver(CommandAnswer::failure(std::get<runtime::JoinError>(outcome).text()));
        });
  });
}

}  // namespace quorva::proxy
